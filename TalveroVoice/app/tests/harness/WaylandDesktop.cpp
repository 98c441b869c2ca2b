#include "WaylandDesktop.h"

#include "CompositorKeyboard.h"
#include "PortalKeyboard.h"

#include <gtest/gtest.h>

#include <utility>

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

bool WaylandDesktop::openKeyboard() {
    std::lock_guard lock(mutex_);
    if (options_.hands == WaylandOptions::Hands::compositorKeyboard) {
        if (compositorKeyboard_) return true;
        auto keyboard = std::make_unique<CompositorKeyboard>(session_.waylandSocketPath().toStdString(), applications_);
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
    return log.find("desktop portal: shortcuts bound") != std::string::npos ||
           log.find("desktop portal: no GlobalShortcuts interface") != std::string::npos;
}

void WaylandDesktop::shareApplications(const std::filesystem::path& folder) {
    applications_ = folder;
    session_.shareApplications(QString::fromStdString(folder.string()));
}

}  // namespace apptest
