#pragma once
// Types text into the window that has the keyboard focus, as key events that
// carry the characters, whatever the keyboard layout. Not thread-safe: one
// owner (the main thread).

#include <cstdint>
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
    // server before returning. Characters the layout lacks go through a spare
    // key borrowed for them. False when an event could not be sent; what was
    // typed before stays typed.
    virtual bool type(std::string_view utf8) = 0;

    // Presses and releases one key with exactly these modifiers held.
    virtual bool press(KeySymbol key, KeyModifiers modifiers) = 0;

    // Gives back the keys borrowed for missing characters, once the receiving
    // application has had time to read them. Call after a whole insertion.
    virtual void finish() = 0;
};

// Typing through the X server's test extension on `display` (empty: $DISPLAY).
// Nothing when there is no X display or it lacks the extension.
std::unique_ptr<KeyTyper> makeX11KeyTyper(const std::string& display = {});

}  // namespace platform::desktop
