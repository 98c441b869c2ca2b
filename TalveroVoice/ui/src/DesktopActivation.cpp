#include "DesktopActivation.h"

#include "X11Atoms.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace talvero::ui {

namespace {

// The pager's source: the request comes from the user, not the application.
constexpr std::uint32_t kSourceUser = 2;
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;

struct X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
};

std::optional<X11> x11() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    auto* native = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!native || !native->connection()) return std::nullopt;
    xcb_connection_t* connection = native->connection();
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem == 0) return std::nullopt;
    return X11{connection, screens.data->root};
}

std::optional<std::uint32_t> cardinal(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    const auto values = x11Property32(connection, window, property, XCB_ATOM_CARDINAL, 1);
    if (values.empty()) return std::nullopt;
    return values.front();
}

// Whether a window manager runs that says so, as the EWMH asks of it.
bool managerRuns(const X11& x) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x.connection,
        xcb_get_property(x.connection, 0, x.root, x11Atom(x.connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const bool runs = reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4;
    std::free(reply);
    return runs;
}

// A message to the window manager about `window`, as the EWMH says: to the root, redirected.
void tellManager(const X11& x, xcb_window_t window, xcb_atom_t type, std::uint32_t first, std::uint32_t second) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = first;
    message.data.data32[1] = second;
    xcb_send_event(x.connection, 0, x.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

}  // namespace

void moveToCurrentDesktop(QWidget* window) {
    const auto x = x11();
    if (!x || !window->testAttribute(Qt::WA_WState_Created)) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t windowDesktop = x11Atom(x->connection, "_NET_WM_DESKTOP");
    const auto current = cardinal(x->connection, x->root, x11Atom(x->connection, "_NET_CURRENT_DESKTOP"));
    // Set by the manager once it manages the window: none yet, nothing to move.
    const auto on = cardinal(x->connection, id, windowDesktop);
    if (!current || !on || *on == *current || *on == kAllDesktops) return;
    tellManager(*x, id, windowDesktop, *current, kSourceUser);
    xcb_flush(x->connection);
}

void activateForUser(QWidget* window) {
    moveToCurrentDesktop(window);
    window->raise();
    const auto x = x11();
    // Qt puts off the activation of a window not yet mapped until this process
    // hears of the map: on a busy machine that can come after the user has
    // minimised it, and bring it back. A window manager gets the request below
    // in order after the map instead.
    const QWindow* handle = window->windowHandle();
    if (!x || !handle || handle->isExposed() || !managerRuns(*x)) window->activateWindow();
    if (!x || !window->testAttribute(Qt::WA_WState_Created)) return;
    tellManager(*x, static_cast<xcb_window_t>(window->winId()), x11Atom(x->connection, "_NET_ACTIVE_WINDOW"),
                kSourceUser, XCB_CURRENT_TIME);
    xcb_flush(x->connection);
}

}  // namespace talvero::ui
