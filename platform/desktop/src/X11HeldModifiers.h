#pragma once
// Keys held while text is typed. The shortcut that ended a dictation is
// often still down when its text is ready, and the user may press a key while
// the text goes out; the server applies held modifiers to synthetic keys too:
// "bad" would arrive as Ctrl+B, Ctrl+A, Ctrl+D. So before each chunk of an
// insertion the held keys are taken out of play (the typer waits for them to
// come up first, off the main thread), and afterwards the modifiers a
// keyboard still holds are pressed back (never another key: that would type
// it). A lock key cannot be taken out of play: text waits until it is up.
//
// A key pressed back goes down on XTest's own keyboard, which keeps it down
// after the user lets go of the real one; the server then drops XTest's next
// press of it (Ctrl+V would arrive as "v", for every program that types
// through XTest). So a key pressed back goes up again when the user's hand
// lets go of it, whenever that is: a watch on a thread of its own hears the
// release; the key is also checked right after pressing it back, before every
// later stroke, and when this goes away. A start lets go of the keys XTest's
// keyboard holds that no keyboard of the user's holds (left by a typer that
// was killed).

#include "X11ReleaseWatch.h"

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::desktop::x11 {

class HeldModifiers {
public:
    // `announce` hears of every key event sent here (X keycode, pressed),
    // before it is sent; on the calling thread, or on the release watch's
    // own thread for a key the user let go of between insertions. Lets go
    // of the keys left held on XTest's keyboard. Traps its own errors.
    HeldModifiers(Display* display, std::function<void(int, bool)> announce);
    // Stops the watch, which may be waiting for an error trap: call with none held.
    ~HeldModifiers();
    HeldModifiers(const HeldModifiers&) = delete;
    HeldModifiers& operator=(const HeldModifiers&) = delete;

    // Call before each chunk of an insertion: releases the keys pressed
    // back that the user has let go of, then the keys down (Num Lock and
    // Scroll Lock aside), which the user may let go of later. False, with
    // nothing released, when one of them is a lock key (X11KeyKinds.h): no
    // text can be typed while it is down. Caller holds an error trap.
    bool release();
    // Ends the insertion: presses back the released modifier keys that a
    // keyboard device still holds (keys let go meanwhile stay up). Caller
    // holds an error trap.
    void restore();
    // Releases every key pressed back, held or not: nothing of the typer's
    // may stay down on XTest's keyboard once it is gone. Caller holds an
    // error trap.
    void releasePressedBack();
    // Between release() and restore().
    bool inInsertion() const { return inInsertion_; }

    // The keys down on `display` now, but for those that change none of the
    // typer's keys (Num Lock, Scroll Lock). Any thread, with its own display.
    static std::vector<KeyCode> keysDown(Display* display);

private:
    bool isModifier(KeyCode keycode);
    void send(KeyCode keycode, bool pressed);
    // Releases the keys pressed back that no keyboard holds any more.
    void releaseKeysLetGo();
    // The watch heard the user let go of `keycode`.
    void userReleased(Display* watchDisplay, KeyCode keycode);
    // Takes `keycode` off the keys pressed back; whether it was one (whoever
    // takes it sends its release).
    bool takePressedBack(KeyCode keycode);

    Display* display_;
    std::function<void(int, bool)> announce_;
    bool inInsertion_ = false;
    std::vector<KeyCode> released_;  // taken out of play in this insertion
    std::mutex mutex_;               // guards pressedBack_ (the watch's thread reads it)
    std::vector<KeyCode> pressedBack_;  // down on XTest's keyboard for the user's hands
    std::unique_ptr<ReleaseWatch> watch_;  // last: its thread stops before the rest goes
};

}  // namespace platform::desktop::x11
