#include "X11NoInputWindow.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace talvero::ui {

namespace {

constexpr std::uint32_t inputHintFlag = 1;  // WM_HINTS flags: the input field is set
constexpr std::size_t wmHintsLength = 9;    // WM_HINTS is nine 32-bit fields

xcb_atom_t atomNamed(xcb_connection_t* connection, std::string_view name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

// The 32-bit values of a property (empty when it is missing).
std::vector<std::uint32_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                    xcb_atom_t type) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 64), nullptr);
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

}  // namespace

void makeNoInputWindow(xcb_connection_t* connection, xcb_window_t window) {
    std::vector<std::uint32_t> hints = property(connection, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    hints.resize(std::max(hints.size(), wmHintsLength), 0);
    hints[0] |= inputHintFlag;
    hints[1] = 0;  // input: false
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());

    const xcb_atom_t protocols = atomNamed(connection, "WM_PROTOCOLS");
    const xcb_atom_t takeFocus = atomNamed(connection, "WM_TAKE_FOCUS");
    if (protocols != XCB_ATOM_NONE && takeFocus != XCB_ATOM_NONE) {
        std::vector<std::uint32_t> offered = property(connection, window, protocols, XCB_ATOM_ATOM);
        std::erase(offered, takeFocus);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(offered.size()), offered.data());
    }
    xcb_flush(connection);
}

}  // namespace talvero::ui
