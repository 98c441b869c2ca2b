#pragma once
// The locks and latches the user set (Caps Lock, Shift Lock, Num Lock, a
// locked or latched level, a latched modifier or group) change what a key
// types, and each application applies them its own way (Caps Lock turned
// "Hello" into "hELLO"). So they are lifted while the typer's keys go out and
// put back right after: the text arrives as itself, and the keyboard is left
// as the user set it. The active layout group stays: keys are looked up in
// it; so does Num Lock, which changes only keypad keys, never the typer's.

#include <X11/Xlib.h>

namespace platform::desktop::x11 {

class HandPresses;

class LiftedLocks {
public:
    // Lifts every locked modifier but Num Lock's, every latched one and a
    // latched group. Caller holds an error trap for the lifetime of this.
    // `hands` (may be null) hears the user's keys while the locks go back.
    LiftedLocks(Display* display, HandPresses* hands);
    // Puts back what was lifted; a lock key the user pressed meanwhile
    // toggles the lock as the user saw it. The state is read and then set:
    // a lifted lock the user's key changed in between is turned again.
    ~LiftedLocks();
    LiftedLocks(const LiftedLocks&) = delete;
    LiftedLocks& operator=(const LiftedLocks&) = delete;

private:

    Display* display_;
    HandPresses* hands_;
    unsigned int locked_ = 0;
    unsigned int latched_ = 0;
    int latchedGroup_ = 0;
};

}  // namespace platform::desktop::x11
