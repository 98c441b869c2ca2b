#include "talvero/desktop/DesktopBackends.h"

#include "PortalRequest.h"
#include "talvero/desktop/PortalHotkeyBackend.h"
#include "talvero/desktop/RemoteDesktopPortal.h"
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

DesktopBackends makeDesktopBackends(DesktopKind kind, std::shared_ptr<sembrel::LinkKeychain> keychain) {
    DesktopBackends backends;
    backends.kind = kind;
    if (kind == DesktopKind::portals) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        auto remote = std::make_shared<RemoteDesktopPortal>(bus, std::move(keychain));
        remote->start(false);
        auto hotkeys = std::make_shared<PortalHotkeyBackend>(bus);
        backends.typer = remote;
        backends.trusted = [remote] { return remote->isGranted(); };
        backends.remoteDesktop = remote;
        backends.hotkeys = hotkeys;
        backends.keyboard = hotkeys;
        backends.setReceiver = [hotkeys](HotkeyManager* manager) { hotkeys->setReceiver(manager); };
        return backends;
    }
    std::shared_ptr<platform::desktop::KeyTyper> typer = platform::desktop::makeX11KeyTyper();
    const bool canSend = typer != nullptr;
    auto hotkeys = std::make_shared<X11HotkeyBackend>(platform::desktop::makeX11GlobalKeys(),
                                                      [canSend] { return canSend; });
    backends.typer = typer;
    backends.trusted = [canSend] { return canSend; };
    backends.hotkeys = hotkeys;
    backends.keyboard = hotkeys;
    backends.setReceiver = [hotkeys](HotkeyManager* manager) { hotkeys->setReceiver(manager); };
    return backends;
}

std::optional<FrontApplication> frontmostApplication() {
    // Wayland tells a client only about its own windows: ask Qt first.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        return FrontApplication{QCoreApplication::applicationName().toStdString(), true};
    }
    const auto front = platform::desktop::frontmostApplication();
    if (!front) return std::nullopt;
    return FrontApplication{front->identifier, front->processID == static_cast<long>(::getpid())};
}

}  // namespace talvero::desktop
