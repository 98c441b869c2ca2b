/*
 * Edits two window properties by reading each, changing only the part about focus and writing the
 * whole back, so other hints and protocols survive.
 */
#include "X11NoInputWindow.h"

#include "X11Atoms.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace talvero::ui {

namespace {

constexpr std::uint32_t inputHintFlag = 1;  // WM_HINTS flags: the input field is set
constexpr std::size_t wmHintsLength = 9;    // WM_HINTS is nine 32-bit fields

}  // namespace

void makeNoInputWindow(xcb_connection_t* connection, xcb_window_t window) {
    std::vector<std::uint32_t> hints = x11Property32(connection, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 64);
    // A window without hints yields an empty vector; growing it to nine zeros makes the indexing
    // below valid and the property full length.
    hints.resize(std::max(hints.size(), wmHintsLength), 0);
    // The flag says the input field counts; without it the 0 below would be ignored. The other
    // flag bits stay set.
    hints[0] |= inputHintFlag;
    hints[1] = 0;  // input: false
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());

    const xcb_atom_t protocols = x11Atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t takeFocus = x11Atom(connection, "WM_TAKE_FOCUS");
    if (protocols != XCB_ATOM_NONE && takeFocus != XCB_ATOM_NONE) {
        std::vector<std::uint32_t> offered = x11Property32(connection, window, protocols, XCB_ATOM_ATOM, 64);
        // Other protocols, such as a close request, must remain offered.
        std::erase(offered, takeFocus);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(offered.size()), offered.data());
    }
    xcb_flush(connection);
}

}  // namespace talvero::ui
