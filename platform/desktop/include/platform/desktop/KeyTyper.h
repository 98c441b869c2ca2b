#pragma once
// Types text into the window that has the keyboard focus, as key events that
// carry the characters, whatever the keyboard layout. Not thread-safe: one
// owner (the main thread).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::desktop {

// X keysyms name keys for press(): XK_Return is 0xff0d, the letter v is 0x76.
using KeySymbol = std::uint32_t;

struct KeyModifiers {
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
};

class KeyTyper {
public:
    virtual ~KeyTyper() = default;

    // Types every character of the UTF-8 text in order, flushed to the display
    // server before returning, as itself whatever locks (Caps Lock, Shift
    // Lock, Num Lock, a locked level) the user has on, which stay as set. Characters the layout lacks go through a spare
    // key borrowed for them; it stays theirs (an application slow to read its
    // keys still finds the character there) until another character needs it,
    // the layout changes, or the typer is destroyed, which gives every
    // borrowed key back (the next typer to start does, when one was killed).
    // No character carries a key the user holds, from before the insertion
    // or pressed during it: each call takes held keys out of play until
    // finish(), after waiting for them to come up (once per insertion). False
    // when an event could not be sent; what was typed before stays typed.
    virtual bool type(std::string_view utf8) = 0;

    // Whether every character of the UTF-8 text would arrive as itself; a
    // typer that cannot promise it for some character says so before any
    // key is sent, and the text is delivered another way.
    virtual bool canType(std::string_view /*utf8*/) const { return true; }

    // Presses and releases one key with exactly these modifiers held (and no
    // other modifier the user holds).
    virtual bool press(KeySymbol key, KeyModifiers modifiers) = 0;

    // Ends an insertion: gives back the modifiers the user still holds, and
    // lets them go when the user does. Call after a whole insertion.
    virtual void finish() = 0;
};

struct X11TypingOptions {
    // How long an insertion waits for held keys (the shortcut that ended the
    // dictation) to come up before it releases them itself; once per insertion.
    std::chrono::milliseconds modifierReleaseWait{1000};
    // Hears of each key event sent to take a held key out of play and to
    // give a modifier back (evdev code, pressed), before it is sent: the
    // shortcut reader must not take them for the user's. Called on the
    // typer's thread, or on a thread of the typer's own when a modifier given
    // back goes up because the user let go of it.
    std::function<void(int, bool)> onModifierEvent;
};

// Typing through the X server's test extension on `display` (empty: $DISPLAY).
// Nothing when there is no X display or it lacks the extension.
std::unique_ptr<KeyTyper> makeX11KeyTyper(const std::string& display = {}, X11TypingOptions options = {});

}  // namespace platform::desktop
