#pragma once
// Keys still held while text is typed. The shortcut that ended a dictation
// is often still down when its text is ready, and the server applies held
// modifiers to synthetic keys too: "bad" would arrive as Ctrl+B, Ctrl+A,
// Ctrl+D. So typing first waits for the keys to come up, then releases those
// still down through XTest for the typing and presses back, afterwards, the
// modifiers a keyboard still holds (never another key: that would type it).

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <vector>

namespace platform::desktop::x11 {

class HeldModifiers {
public:
    // `announce` hears of every key event sent here (X keycode, pressed), before it is sent.
    HeldModifiers(Display* display, std::function<void(int, bool)> announce);

    // Waits up to `wait` for every key (lock keys aside) to come up, then
    // releases the ones still down. Does nothing while keys are already
    // released. Caller holds an error trap.
    void release(std::chrono::milliseconds wait);
    // Presses back the released modifier keys that a keyboard device still
    // holds (keys let go meanwhile stay up). Caller holds an error trap.
    void restore();
    bool holdsReleasedKeys() const { return !released_.empty(); }

private:
    // The keys down now (lock keys aside: holding them changes nothing).
    std::vector<KeyCode> keysDown();
    bool isModifier(KeyCode keycode);
    // Keys that a keyboard other than XTest's own devices holds: the user's hands.
    std::vector<KeyCode> keysHeldOnKeyboards();

    Display* display_;
    std::function<void(int, bool)> announce_;
    std::vector<KeyCode> released_;
};

}  // namespace platform::desktop::x11
