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
    if (locked_) XkbLockModifiers(display_, XkbUseCoreKbd, locked_, 0);
    if (latched_) XkbLatchModifiers(display_, XkbUseCoreKbd, latched_, 0);
    // A group latch adds to the latched group (latching 0 changes nothing):
    // take it back by latching its opposite.
    if (latchedGroup_) XkbLatchGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(-latchedGroup_));
    // The server applies these before any key event sent after them on this connection.
}

void LiftedLocks::putBackLocks() {
    // A lock key the user pressed meanwhile toggled the lifted state: it
    // toggles the user's instead.
    XkbStateRec now{};
    const unsigned int current = XkbGetState(display_, XkbUseCoreKbd, &now) == Success ? now.locked_mods : 0;
    XkbLockModifiers(display_, XkbUseCoreKbd, locked_, (current ^ locked_) & locked_);
}

LiftedLocks::~LiftedLocks() {
    if (locked_) {
        bool changedMeanwhile = false;
        do {
            if (hands_) hands_->beginSpan();
            putBackLocks();
            changedMeanwhile = hands_ && hands_->endSpan().lockChanged;
        } while (changedMeanwhile);
    }
    if (latched_) XkbLatchModifiers(display_, XkbUseCoreKbd, latched_, latched_);
    if (latchedGroup_) XkbLatchGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(latchedGroup_));
    XFlush(display_);
}

}  // namespace platform::desktop::x11
