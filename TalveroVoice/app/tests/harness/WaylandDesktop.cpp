#include "WaylandDesktop.h"

#include "CompositorKeyboard.h"
#include "PortalKeyboard.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusArgument>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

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

bool WaylandDesktop::openKeyboard() {
    std::lock_guard lock(mutex_);
    if (options_.hands == WaylandOptions::Hands::compositorKeyboard) {
        if (compositorKeyboard_) return true;
        // KWin lets a program use fake input by the file it runs from, and
        // only while that file is the one running: one replaced meanwhile (a
        // build of this tree while the tests run) never gets it.
        if (const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
            self.ends_with(" (deleted)")) {
            ADD_FAILURE() << "no keyboard reaches " << name() << ": this test program's file (" << self
                          << ") was replaced while it ran, and KWin offers fake input only to the file running";
            return false;
        }
        auto keyboard = std::make_unique<CompositorKeyboard>(session_.waylandSocketPath().toStdString());
        if (!keyboard->open()) {
            ADD_FAILURE() << "no keyboard reaches " << name() << " (KWin offered no fake input)";
            return false;
        }
        compositorKeyboard_ = std::move(keyboard);
        return true;
    }
    if (keyboard_) return true;
    auto keyboard = std::make_unique<PortalKeyboard>(session_.busAddress());
    if (!keyboard->open()) {
        ADD_FAILURE() << "no keyboard reaches " << name() << " (the portal opened no remote keyboard)";
        return false;
    }
    keyboard_ = std::move(keyboard);
    for (const int code : std::exchange(letGoAgain_, {})) {
        if (!down_.count(code)) keyboard_->key(code, false);
    }
    return true;
}

void WaylandDesktop::key(int evdev, bool down) {
    if (!keyboard_ && !compositorKeyboard_ && !openKeyboard()) return;
    std::lock_guard lock(mutex_);
    if (compositorKeyboard_) {
        compositorKeyboard_->key(evdev, down);
        return;
    }
    keyboard_->key(evdev, down);
    if (down) {
        down_.insert(evdev);
    } else {
        down_.erase(evdev);
        letGo_.insert(evdev);
    }
}

void WaylandDesktop::keyboardLost() {
    std::lock_guard lock(mutex_);
    keyboard_.reset();
    letGoAgain_.merge(letGo_);
    letGo_.clear();
}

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
    // The test program's own entry: KWin lets its hands (fake input) and its
    // reads of the locks (key states) in by it, as it lets the application in by its own.
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "talvero-tests.desktop")
        << "[Desktop Entry]\nType=Application\nName=The whole-application tests\nNoDisplay=true\nExec="
        << std::filesystem::read_symlink("/proc/self/exe").string()
        << "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_kwin_keystate\n";
    session_.shareApplications(QString::fromStdString(folder.string()));
}

}  // namespace apptest
