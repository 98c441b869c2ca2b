#pragma once
// The X11 "No Input" focus model (ICCCM 4.1.7) for a window of ours: input
// false in WM_HINTS and no WM_TAKE_FOCUS in WM_PROTOCOLS. Qt clears the input
// hint for a window that does not accept focus but always offers
// WM_TAKE_FOCUS, and a window manager hands the keyboard to a window that
// offers it whenever it activates it (on a click, or by a choice of its own;
// XWayland's windows on a Wayland desktop too), taking it from the user's
// window. Set before the window is mapped.

#include <xcb/xcb.h>

namespace talvero::ui {

void makeNoInputWindow(xcb_connection_t* connection, xcb_window_t window);

}  // namespace talvero::ui
