#pragma once
// Which desktop services run shortcuts, typing and the clipboard, chosen once
// at start: X11 (key grabs, XTest, Qt's clipboard) on an X session, the
// desktop portals (GlobalShortcuts, RemoteDesktop) and a Wayland connection
// of our own (the keyboard layout, the clipboard through data-control) on a
// Wayland session, where X11 grabs and XTest reach only XWayland's windows.
// A Wayland session without the portals falls back to XWayland when it runs.
// Main thread.

#include "talvero/HotkeyManager.h"
#include "talvero/KeyCombo.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/TextInsertion.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::desktop {
class KeyTyper;
}

namespace sembrel {
class LinkKeychain;
}

namespace talvero::desktop {

class RemoteDesktopPortal;

enum class DesktopKind { x11, portals };

struct DesktopFacts {
    bool waylandSession = false;    // the session's display server is Wayland
    bool xDisplayUsable = false;    // an X display (also XWayland) opens
    bool portalsAvailable = false;  // the GlobalShortcuts portal answers
};

DesktopKind chooseDesktop(const DesktopFacts& facts);

// The facts of this process's session (asks the X server and the portal).
DesktopFacts currentDesktopFacts();

struct DesktopBackends {
    DesktopKind kind = DesktopKind::x11;
    std::shared_ptr<HotkeyBackend> hotkeys;
    std::shared_ptr<const KeyboardState> keyboard;
    std::shared_ptr<platform::desktop::KeyTyper> typer;  // null: keys cannot be sent
    std::function<bool()> trusted;                       // keys may be sent now
    PermissionsCenter::KeyAccess keyAccess = PermissionsCenter::KeyAccess::none;
    std::shared_ptr<Clipboard> clipboard;
    PermissionsCenter::ClipboardReach clipboardReach = PermissionsCenter::ClipboardReach::always;
    // Hands shortcut events to the manager (null to stop); the manager must
    // outlive the backend or be reset first.
    std::function<void(HotkeyManager*)> setReceiver;
    // Asks the desktop to let this application send keys (every "allow"
    // button); nothing where there is nothing to ask.
    std::function<void()> requestKeyAccess;
    // The portals only: its grantedChanged tells when the answer came.
    std::shared_ptr<RemoteDesktopPortal> remoteDesktop;
};

// Where the portals' services are found; empty: this process's session.
struct DesktopAddresses {
    std::string busAddress;      // the session bus (empty: DBUS_SESSION_BUS_ADDRESS)
    std::string waylandDisplay;  // the compositor (empty: WAYLAND_DISPLAY)
    // Where the desktop entry KWin reads (to tell this program the lock
    // keys' states) is written (empty: the user's applications folder).
    std::string applicationsFolder;
};

// Builds the services of `kind`. `keychain` keeps the portal's restore token.
// On the portals a session the user allowed in an earlier run starts again.
DesktopBackends makeDesktopBackends(DesktopKind kind, std::shared_ptr<sembrel::LinkKeychain> keychain,
                                    const DesktopAddresses& addresses = {});

// The application in front. On X11, and for this application on XWayland,
// the X server's word, which is current at once (Qt's own activation state
// lags a focus change): on X11 the input focus (a window manager's mark lags
// it too), else the active window the window manager marks; on XWayland the
// marked window, or the input focus where none is marked; this application
// when that window is one of its own.
// Where X names no window (on XWayland: a Wayland window is in front), and
// for a Wayland client (Wayland tells it only about its own windows): this
// application while Qt says it is active, never on XWayland; else the
// accessibility bus's focused element's.
// `display`: the X display (empty: $DISPLAY).
std::optional<FrontApplication> frontmostApplication(DesktopKind kind = DesktopKind::x11,
                                                     const std::string& display = {});

}  // namespace talvero::desktop
