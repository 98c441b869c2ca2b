#include "WaylandDesktop.h"

#include "PortalKeyboard.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusArgument>

#include <gtest/gtest.h>

namespace apptest {

WaylandDesktop::WaylandDesktop(const WaylandOptions& options)
    : options_(options),
      session_({.compositor = options.compositor, .layouts = options.layouts, .xwayland = options.xwayland}) {}

WaylandDesktop::~WaylandDesktop() { QDBusConnection::disconnectFromBus(windowListConnection()); }

std::string WaylandDesktop::name() const {
    return options_.compositor == desktoptest::WaylandSession::Compositor::kwin ? "KWin" : "weston";
}

Environment WaylandDesktop::environment() const {
    Environment environment{{"WAYLAND_DISPLAY", session_.waylandSocketPath().toStdString()},
                            {"DBUS_SESSION_BUS_ADDRESS", session_.busAddress().toStdString()},
                            {"QT_QPA_PLATFORM", "wayland"},
                            {"XDG_SESSION_TYPE", "wayland"}};
    if (options_.compositor == desktoptest::WaylandSession::Compositor::kwin) {
        environment["XDG_CURRENT_DESKTOP"] = "KDE";
        environment["KDE_FULL_SESSION"] = "true";
    }
    return environment;
}

void WaylandDesktop::key(int evdev, bool down) {
    if (!keyboard_) {
        keyboard_ = std::make_unique<PortalKeyboard>(session_.busAddress());
        if (!keyboard_->open()) {
            ADD_FAILURE() << "no keyboard reaches " << name() << " (the portal opened no remote keyboard)";
            return;
        }
    }
    keyboard_->key(evdev, down);
}

void WaylandDesktop::keyboardLost() { keyboard_.reset(); }

bool WaylandDesktop::applicationReady(pid_t, const std::string& log) {
    const bool heard = log.find("desktop portal: shortcuts bound") != std::string::npos ||
                       log.find("desktop portal: no GlobalShortcuts interface") != std::string::npos;
    // Its shortcuts may be bound before its window is up; a window mapped after
    // the user's would take the focus from it, as a new window does.
    return heard && (options_.compositor != desktoptest::WaylandSession::Compositor::kwin ||
                     showsWindow("Talvero Vurer"));
}

// Named after the bus: a connection's name is the process's, and each desktop has a bus of its own.
QString WaylandDesktop::windowListConnection() const { return "windows on " + session_.busAddress(); }

bool WaylandDesktop::showsWindow(const QString& caption) {
    // KWin's window search (what its launcher offers to switch to) lists every mapped window.
    QDBusMessage match = QDBusMessage::createMethodCall("org.kde.KWin", "/WindowsRunner", "org.kde.krunner1", "Match");
    match << caption;
    QDBusConnection bus = QDBusConnection::connectToBus(session_.busAddress(), windowListConnection());
    const QDBusMessage reply = bus.call(match, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    // a(sssida{sv}): id, text, icon, type, relevance, properties.
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    bool found = false;
    list.beginArray();
    while (!list.atEnd()) {
        QString id, text, icon;
        int type = 0;
        double relevance = 0;
        QVariantMap properties;
        list.beginStructure();
        list >> id >> text >> icon >> type >> relevance >> properties;
        list.endStructure();
        found = found || text == caption;
    }
    list.endArray();
    return found;
}

void WaylandDesktop::shareApplications(const std::filesystem::path& folder) {
    session_.shareApplications(QString::fromStdString(folder.string()));
}

}  // namespace apptest
