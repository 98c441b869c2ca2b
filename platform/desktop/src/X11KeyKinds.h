#pragma once
// What a key the user holds or presses does to the typer's keys, by the
// symbol on its first level.

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace platform::desktop::x11 {

// Num Lock and Scroll Lock change none of the typer's keys: it types on the
// main keys, never the keypad's, so their state is the user's alone.
inline bool changesNoTypedKey(KeySym symbol) { return symbol == XK_Num_Lock || symbol == XK_Scroll_Lock; }

// A lock key sets its lock as it goes down (or, where it was on, clears it
// as it comes up), and keeps its modifier on while it is down: it cannot be
// taken out of play, and text is not typed under it.
inline bool isLockKey(KeySym symbol) {
    return symbol == XK_Caps_Lock || symbol == XK_Shift_Lock || symbol == XK_ISO_Lock ||
           symbol == XK_ISO_Level3_Lock || symbol == XK_ISO_Level5_Lock;
}

}  // namespace platform::desktop::x11
