#include "WaylandDesktop.h"

#include "PortalKeyboard.h"

#include <gtest/gtest.h>

namespace apptest {

WaylandDesktop::WaylandDesktop(const WaylandOptions& options)
    : options_(options),
      session_({.compositor = options.compositor, .layouts = options.layouts, .xwayland = options.xwayland}) {}

WaylandDesktop::~WaylandDesktop() = default;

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
    return log.find("desktop portal: shortcuts bound") != std::string::npos ||
           log.find("desktop portal: no GlobalShortcuts interface") != std::string::npos;
}

void WaylandDesktop::shareApplications(const std::filesystem::path& folder) {
    session_.shareApplications(QString::fromStdString(folder.string()));
}

}  // namespace apptest
