/*
 * Writes the desktop number and the sticky state as window properties, skipping either one whose
 * atoms could not be had.
 */
#include "X11EveryDesktop.h"

#include "X11Atoms.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace talvero::ui {

namespace {

constexpr std::uint32_t kEveryDesktop = 0xFFFFFFFF;

}  // namespace

void showOnEveryDesktop(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t desktop = x11Atom(connection, "_NET_WM_DESKTOP");
    if (desktop != XCB_ATOM_NONE) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1,
                            &kEveryDesktop);
    }
    const xcb_atom_t state = x11Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = x11Atom(connection, "_NET_WM_STATE_STICKY");
    if (state != XCB_ATOM_NONE && sticky != XCB_ATOM_NONE) {
        // The replace below overwrites the whole list, so the states already set are read first
        // and written back with sticky added once.
        std::vector<xcb_atom_t> states = x11Property32(connection, window, state, XCB_ATOM_ATOM, 1024);
        if (std::find(states.begin(), states.end(), sticky) == states.end()) states.push_back(sticky);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(states.size()), states.data());
    }
    // Property changes are only queued on the connection; without the flush the last one could
    // still be unsent when the window is mapped.
    xcb_flush(connection);
}

}  // namespace talvero::ui
