/*
 * Wraps two blocking X requests, each waiting for the server's reply, copying out what is needed
 * and freeing the reply, so callers get plain values and no ownership.
 */
#include "X11Atoms.h"

#include <cstdlib>

namespace talvero::ui {

xcb_atom_t x11Atom(xcb_connection_t* connection, std::string_view name) {
    // The 0 (only_if_exists) makes the server create a missing name, so XCB_ATOM_NONE comes from a
    // failed request, not from an unused name.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

std::vector<std::uint32_t> x11Property32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type, std::uint32_t length) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, length), nullptr);
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes make 3 values.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

}  // namespace talvero::ui
