#include "talvero/desktop/DesktopBackends.h"

#include "DesktopEntry.h"
#include "KdeActiveLayout.h"
#include "PortalRequest.h"
#include "talvero/desktop/PortalHotkeyBackend.h"
#include "talvero/desktop/QtClipboard.h"
#include "talvero/desktop/RemoteDesktopPortal.h"
#include "talvero/desktop/WaylandSeat.h"
#include "talvero/desktop/X11HotkeyBackend.h"

#include "platform/desktop/ActiveApplication.h"
#include "platform/desktop/GlobalKeys.h"
#include "platform/desktop/KeyTyper.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>

#include <unistd.h>

namespace talvero::desktop {

DesktopKind chooseDesktop(const DesktopFacts& facts) {
    if (!facts.waylandSession) return facts.xDisplayUsable ? DesktopKind::x11 : DesktopKind::portals;
    if (!facts.portalsAvailable && facts.xDisplayUsable) return DesktopKind::x11;
    return DesktopKind::portals;
}

DesktopFacts currentDesktopFacts() {
    DesktopFacts facts;
    facts.waylandSession = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                           qEnvironmentVariable("XDG_SESSION_TYPE") == "wayland" ||
                           QGuiApplication::platformName().startsWith("wayland");
    facts.xDisplayUsable = platform::desktop::makeX11GlobalKeys() != nullptr;
    facts.portalsAvailable =
        portal::interfaceVersion(QDBusConnection::sessionBus(), "org.freedesktop.portal.GlobalShortcuts").has_value();
    return facts;
}

DesktopBackends makeDesktopBackends(DesktopKind kind, std::shared_ptr<sembrel::LinkKeychain> keychain,
                                    const DesktopAddresses& addresses) {
    DesktopBackends backends;
    backends.kind = kind;
    if (kind == DesktopKind::portals) {
        const QDBusConnection bus =
            addresses.busAddress.empty()
                ? QDBusConnection::sessionBus()
                : QDBusConnection::connectToBus(QString::fromStdString(addresses.busAddress),
                                              QString::fromStdString("talvero-desktop " + addresses.busAddress));
        // Before the seat connects: KWin reads the entry when a program first asks.
        writeKeyStateDesktopEntry(addresses.applicationsFolder.empty()
                                      ? userApplicationsFolder()
                                      : std::filesystem::path(addresses.applicationsFolder),
                                  QCoreApplication::applicationFilePath().toStdString());
        auto seat = std::make_shared<WaylandSeat>(addresses.waylandDisplay);
        seat->setActiveLayoutSource([bus] { return kdeActiveLayout(bus); });
        auto remote = std::make_shared<RemoteDesktopPortal>(bus, std::move(keychain),
                                                            [seat] { return seat->keyboardLayout(); });
        remote->setCompositorRoundTrip([seat] { seat->roundTrip(); });
        remote->start(false);
        auto hotkeys = std::make_shared<PortalHotkeyBackend>(bus);
        const std::weak_ptr<PortalHotkeyBackend> shortcuts = hotkeys;
        remote->setHeldShortcuts({hotkeys->releaseWaiter(),
                                  [shortcuts] {
                                      const auto backend = shortcuts.lock();
                                      return backend ? backend->takeFiredShortcutModifiers()
                                                     : platform::desktop::KeyModifiers{};
                                  }});
        backends.typer = remote;
        backends.trusted = [remote] { return remote->isGranted(); };
        backends.keyAccess =
            remote->isAvailable() ? PermissionsCenter::KeyAccess::desktopPortal : PermissionsCenter::KeyAccess::none;
        if (seat->hasClipboard()) {
            backends.clipboard = seat;
        } else {
            backends.clipboard = std::make_shared<QtClipboard>();
            // Qt on XWayland sets the X clipboard, which the compositor passes on.
            if (QGuiApplication::platformName().startsWith("wayland")) {
                backends.clipboardReach = PermissionsCenter::ClipboardReach::whileInFront;
            }
        }
        backends.requestKeyAccess = [remote] { remote->start(true); };
        backends.remoteDesktop = remote;
        backends.hotkeys = hotkeys;
        backends.keyboard = hotkeys;
        backends.setReceiver = [hotkeys](HotkeyManager* manager) { hotkeys->setReceiver(manager); };
        return backends;
    }
    // The typer's own modifier events (a held shortcut taken out of play for
    // the typing, then given back) must not reach the shortcuts as the user's.
    auto shortcuts = std::make_shared<std::weak_ptr<X11HotkeyBackend>>();
    platform::desktop::X11TypingOptions typing;
    typing.onModifierEvent = [shortcuts](int evdevCode, bool pressed) {
        if (const auto backend = shortcuts->lock()) backend->expectOwnKeyEvent(evdevCode, pressed);
    };
    std::shared_ptr<platform::desktop::KeyTyper> typer = platform::desktop::makeX11KeyTyper({}, std::move(typing));
    const bool canSend = typer != nullptr;
    auto hotkeys = std::make_shared<X11HotkeyBackend>(platform::desktop::makeX11GlobalKeys(),
                                                      [canSend] { return canSend; });
    *shortcuts = hotkeys;
    backends.typer = typer;
    backends.trusted = [canSend] { return canSend; };
    backends.keyAccess = canSend ? PermissionsCenter::KeyAccess::keyEvents : PermissionsCenter::KeyAccess::none;
    backends.clipboard = std::make_shared<QtClipboard>();
    backends.hotkeys = hotkeys;
    backends.keyboard = hotkeys;
    backends.setReceiver = [hotkeys](HotkeyManager* manager) { hotkeys->setReceiver(manager); };
    return backends;
}

namespace {

FrontApplication frontOf(const platform::desktop::ActiveApplication& application) {
    return FrontApplication{application.identifier, application.processID == static_cast<long>(::getpid()),
                            application.window};
}

}  // namespace

std::optional<FrontApplication> frontmostApplication(DesktopKind kind, const std::string& display) {
    // On XWayland the X server knows at once whether one of our windows has
    // the keyboard; Qt learns that it lost it only once it has read the focus
    // events, a while after the user went to another (Wayland) window.
    const bool onXWayland = kind == DesktopKind::portals && QGuiApplication::platformName() == "xcb";
    // On X11 the keys go to the input focus at once, while a window manager marks
    // the window it focused only once it has heard of it: on a busy machine a key
    // pressed just after a click would be taken for the window before. On
    // XWayland the focus stays on the last X window while a Wayland one has the
    // keyboard, which only the compositor's mark says.
    if (kind == DesktopKind::x11) {
        if (const auto focus = platform::desktop::inputFocusApplication(display)) return frontOf(*focus);
    }
    if (kind == DesktopKind::x11 || onXWayland) {
        if (const auto window = platform::desktop::keyboardWindowApplication(display)) return frontOf(*window);
        // The X server knows where its keyboard goes: to no application's
        // window (every one closed or hidden, the desktop shown).
        if (kind == DesktopKind::x11 && QGuiApplication::applicationState() != Qt::ApplicationActive) {
            return FrontApplication{};
        }
    }
    if (!onXWayland && QGuiApplication::applicationState() == Qt::ApplicationActive) {
        return FrontApplication{QCoreApplication::applicationName().toStdString(), true};
    }
    const auto front = platform::desktop::frontmostApplication(display);
    if (!front) return std::nullopt;
    return frontOf(*front);
}

}  // namespace talvero::desktop
