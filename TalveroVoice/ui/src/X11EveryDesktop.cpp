#include "X11EveryDesktop.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace talvero::ui {

namespace {

constexpr std::uint32_t kEveryDesktop = 0xFFFFFFFF;

xcb_atom_t desktopAtom(xcb_connection_t* connection, std::string_view name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

std::vector<xcb_atom_t> stateAtoms(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, XCB_ATOM_ATOM, 0, 1024), nullptr);
    std::vector<xcb_atom_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

}  // namespace

void showOnEveryDesktop(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t desktop = desktopAtom(connection, "_NET_WM_DESKTOP");
    if (desktop != XCB_ATOM_NONE) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1,
                            &kEveryDesktop);
    }
    const xcb_atom_t state = desktopAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = desktopAtom(connection, "_NET_WM_STATE_STICKY");
    if (state != XCB_ATOM_NONE && sticky != XCB_ATOM_NONE) {
        std::vector<xcb_atom_t> states = stateAtoms(connection, window, state);
        if (std::find(states.begin(), states.end(), sticky) == states.end()) states.push_back(sticky);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(states.size()), states.data());
    }
    xcb_flush(connection);
}

}  // namespace talvero::ui
