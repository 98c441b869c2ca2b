#pragma once
// The two X questions the window code asks everywhere: an atom by name, and
// a window's 32-bit property values.

#include <xcb/xcb.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace talvero::ui {

// XCB_ATOM_NONE when the server did not answer.
xcb_atom_t x11Atom(xcb_connection_t* connection, std::string_view name);

// Up to `length` 32-bit values of `window`'s property `name` of `type`;
// empty when it is missing or not 32-bit.
std::vector<std::uint32_t> x11Property32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type, std::uint32_t length);

}  // namespace talvero::ui
