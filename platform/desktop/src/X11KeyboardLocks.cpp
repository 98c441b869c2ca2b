#include "X11KeyboardLocks.h"

#include "X11HandPresses.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace platform::desktop::x11 {

LiftedLocks::LiftedLocks(Display* display, HandPresses* hands) : display_(display), hands_(hands) {
    XkbStateRec state{};
    if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return;
    // Num Lock changes only the keypad, which the typer does not use: its
    // lock stays the user's, whatever the user does with its key meanwhile.
    locked_ = state.locked_mods & ~XkbKeysymToModifiers(display_, XK_Num_Lock);
    latched_ = state.latched_mods;
    latchedGroup_ = state.latched_group;
    if (locked_) {
        XkbLockModifiers(display_, XkbUseCoreKbd, locked_, 0);
        // A lock the user's key cleared between that read and the lift is
        // the user's to leave off: it is not put back.
        if (hands_) {
            const HandPresses::Span span = hands_->spanSoFar();
            locked_ &= ~(span.locksChanged & ~span.lockedAfter);
        }
    }
    if (latched_) XkbLatchModifiers(display_, XkbUseCoreKbd, latched_, 0);
    // A group latch adds to the latched group (latching 0 changes nothing):
    // take it back by latching its opposite.
    if (latchedGroup_) XkbLatchGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(-latchedGroup_));
    // The server applies these before any key event sent after them on this connection.
}

LiftedLocks::~LiftedLocks() {
    if (locked_) {
        if (hands_) hands_->beginSpan();
        // A lock key the user pressed meanwhile toggled the lifted state: it
        // toggles the user's instead.
        XkbStateRec now{};
        const unsigned int current = XkbGetState(display_, XkbUseCoreKbd, &now) == Success ? now.locked_mods : 0;
        unsigned int affected = locked_;
        unsigned int values = (current ^ locked_) & locked_;
        XkbLockModifiers(display_, XkbUseCoreKbd, affected, values);
        // A lock the user's key changed between that read and the set was
        // set over: the key left it as it was then set. One changed before
        // the read was read, one after the set left it the other way; a
        // change of another lock (Num Lock) is no concern of this.
        while (hands_) {
            const HandPresses::Span span = hands_->endSpan();
            const unsigned int lost = span.locksChanged & affected & ~(span.lockedAfter ^ values);
            if (!lost) break;
            hands_->beginSpan();
            affected = lost;
            values = ~values & lost;
            XkbLockModifiers(display_, XkbUseCoreKbd, affected, values);
        }
    }
    if (latched_) XkbLatchModifiers(display_, XkbUseCoreKbd, latched_, latched_);
    if (latchedGroup_) XkbLatchGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(latchedGroup_));
    XFlush(display_);
}

}  // namespace platform::desktop::x11
