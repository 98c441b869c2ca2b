#pragma once
// Turns the window system's key events into the shortcut recorder's events.
// The key is found by position: the native scan code (evdev + 8) read
// backwards through the desktop layer's virtual key table. Left Ctrl is
// control, Alt option, Shift shift, Super command; Right Ctrl is the Fn key
// and sets the function flag; Caps Lock comes from the native modifiers.
// Qt cannot tell the two Ctrl keys apart in its modifiers, so the translator
// remembers which of them it saw go down. Main thread only.

#include "talvero/pages/ShortcutRecorder.h"

#include <cstdint>
#include <optional>

namespace talvero::pages {

// The parts of a Qt key event the translator reads, as plain values.
struct NativeKeyInput {
    bool press = true;
    bool autoRepeat = false;
    std::uint32_t nativeScanCode = 0;   // X keycode: evdev code + 8
    std::uint32_t nativeModifiers = 0;  // X modifier state (Lock = 0x2)
    std::uint32_t qtModifiers = 0;      // Qt::KeyboardModifiers as an integer
    int qtKey = 0;                      // Qt::Key
};

class RecorderKeyTranslator {
public:
    // The recorder event of a key press or release; nothing for events the
    // recorder does not look at (a release of an ordinary key, a key outside
    // the table, a repeated modifier). Such events are still swallowed.
    std::optional<RecorderKeyEvent> translate(const NativeKeyInput& input);

    // Forget the held Ctrl keys (a new recording starts).
    void reset() { leftControlDown_ = rightControlDown_ = false; }

private:
    bool leftControlDown_ = false;
    bool rightControlDown_ = false;
};

}  // namespace talvero::pages
