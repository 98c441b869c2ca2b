#pragma once
// Whether a compositing manager runs on an X screen: it owns the selection
// _NET_WM_CM_S<screen> while it does.

#include <xcb/xcb.h>

namespace talvero::ui {

bool compositingManagerRuns(xcb_connection_t* connection, int screen);

}  // namespace talvero::ui
