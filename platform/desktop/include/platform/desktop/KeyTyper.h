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

// Why a typer refused a text (canType) or stopped part-way (type, press).
enum class TypingProblem {
    none,
    cannotType,   // a character has no key, or the keyboard's state is not known
    keyHeld,      // a key of the user's was still down (the shortcut held on, a lock key)
    keyPressed,   // the user pressed a key (or a lock changed) while the keys went out
    sessionLost,  // the desktop's typing session ended before the keys were known to arrive
    // A character's key may have stayed down long enough (a session lost
    // between its press and release, or its release held up) for the
    // focused window to repeat it: the field may hold stray characters.
    keyRepeated,
    notSent,      // a key event could not be sent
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
    // finish(). False when the text did not wholly arrive as itself (problem()
    // says why): an event could not be sent, a key the user holds would change
    // it, or the user pressed one among its keys; what was typed before stays
    // typed.
    virtual bool type(std::string_view utf8) = 0;

    // Whether every character of the UTF-8 text would arrive as itself; a
    // typer that cannot promise it for some character says so before any
    // key is sent, and the text is delivered another way.
    virtual bool canType(std::string_view /*utf8*/) const { return true; }

    // Presses and releases one key with exactly these modifiers held (and no
    // other modifier the user holds).
    virtual bool press(KeySymbol key, KeyModifiers modifiers) = 0;

    // Why the last canType, type or press that said false did.
    virtual TypingProblem problem() const { return TypingProblem::none; }

    // Whether the last type() that said false had sent a character's key
    // before it stopped (so part of it may have arrived); true where the
    // typer cannot tell.
    virtual bool sentAnyCharacter() const { return true; }

    // The desktop's typing session the user allowed ended and is being
    // started again (its backend restarted): no key can be sent meanwhile,
    // though sending keys is still allowed. Any thread.
    virtual bool isReconnecting() const { return false; }

    // Blocks until the user has let go of the keys that typing must not meet
    // (the shortcut that ended a dictation), for at most a limit of the
    // typer's own; whether they are up. Thread-safe, and meant for a worker
    // thread, so that the main thread's events go on while the user holds a
    // key: canType, type and press never wait for the user themselves.
    virtual bool waitForHeldKeys() { return true; }

    // Ends an insertion: gives back the modifiers the user still holds, and
    // lets them go when the user does. Call after a whole insertion.
    virtual void finish() = 0;
};

struct X11TypingOptions {
    // How long waitForHeldKeys waits for held keys (the shortcut that ended
    // the dictation) to come up; an insertion then releases those still down
    // itself, but for lock keys, which hold their modifier while down: text
    // is not typed under one.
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
