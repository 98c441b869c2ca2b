#include "ShortcutEventsHandled.h"

#include "X11Windows.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

namespace apptest {

namespace {

// A call answered only after everything its receiver was sent before; a
// service that is not running is not started for it.
QDBusMessage askInTurn(QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                       const QString& member, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, member);
    call.setArguments(arguments);
    call.setAutoStartService(false);
    return bus.call(call, QDBus::Block, 30000);
}

}  // namespace

::testing::AssertionResult everyShortcutEventHandled(KdeWaylandSession& session) {
    const QString name = "the shortcut events' turn";
    {
        QDBusConnection bus = QDBusConnection::connectToBus(session.desktop().session().busAddress(), name);
        // KWin's shortcut service signalled the keys it took before answering.
        askInTurn(bus, "org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel", "allComponents");
        // The backend passed on what it heard before answering; then the portal.
        askInTurn(bus, kKdeBackendName, "/org/freedesktop/portal/desktop", "org.freedesktop.DBus.Introspectable",
                  "Introspect");
        askInTurn(bus, kPortalName, "/org/freedesktop/portal/desktop", "org.freedesktop.DBus.Properties", "Get",
                  {QString("org.freedesktop.portal.GlobalShortcuts"), QString("version")});
        // The application's connections the portal sent its shortcut events
        // to read what it sent before. Only those: the accessibility
        // library's own connection to this bus (made to ask where the
        // accessibility bus is, then never read again, and called by no one)
        // never answers a ping.
        PortalTraffic::Seen seen;
        if (auto routed = session.traffic().upToNow(seen); !routed) {
            QDBusConnection::disconnectFromBus(name);
            return routed;
        }
        for (const std::string& client : seen.clients) {
            const QString connection = QString::fromStdString(client);
            if (!connection.startsWith(':')) continue;
            const auto pid = bus.interface()->servicePid(connection);
            if (!pid.isValid() || static_cast<pid_t>(pid.value()) != session.app().pid()) continue;
            askInTurn(bus, connection, "/", "org.freedesktop.DBus.Peer", "Ping");
        }
    }
    QDBusConnection::disconnectFromBus(name);
    // Its main thread: the signal's slot, then the press it posted, then what that posted.
    const X11Windows windows(session.desktop().session().xDisplay().toStdString());
    const unsigned long window = windows.mainWindow(session.app().pid());
    for (int turn = 0; turn < 3; ++turn) {
        if (!windows.answersPing(window, 90000)) {
            return ::testing::AssertionFailure() << "the application's window (" << window
                                                 << ") did not answer the window manager's ping";
        }
    }
    session.app().catchUpWithTheLog();
    return ::testing::AssertionSuccess();
}

}  // namespace apptest
