/*
 * Decides whether translucent windows will be blended by asking the X server who owns the
 * compositing manager's selection. Where that question does not apply or no connection is
 * available, the answer is yes.
 */
#include "DesktopCompositing.h"

#include "talvero/ui/HUDControllers.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdint>
#include <cstdlib>

namespace talvero::ui {

bool compositingManagerRuns(xcb_connection_t* connection, int screen) {
    // Each screen has its own selection: screen 1 gives _NET_WM_CM_S1.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    // Replies belong to the caller; free accepts the null of a failed request.
    std::free(owner);
    std::free(atom);
    return owned;
}

bool desktopCompositing() {
    // Wayland always composites; so, for our purpose, do the platforms
    // without real windows (offscreen).
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return true;
    // The screen of $DISPLAY (":0.1" is screen 1), which Qt connects to.
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // Nonzero means success, and only then is there a host to free. On failure screen stays 0.
    if (xcb_parse_display(nullptr, &host, &display, &screen) != 0) std::free(host);
    return compositingManagerRuns(connection, screen);
}

}  // namespace talvero::ui
