#pragma once
// A window of ours shown on every virtual desktop (EWMH: _NET_WM_DESKTOP
// 0xFFFFFFFF and the sticky state), so it follows the user to another
// desktop instead of staying where it opened. Set before the window is
// mapped: the manager reads both then, and Qt keeps states it did not set.

#include <xcb/xcb.h>

namespace talvero::ui {

void showOnEveryDesktop(xcb_connection_t* connection, xcb_window_t window);

}  // namespace talvero::ui
