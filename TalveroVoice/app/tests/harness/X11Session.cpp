/*
 * Puts a desktop, tray, accessibility bus, microphone and home together and runs the application
 * on them. Every start goes through withSession(), so each gets the same accessibility
 * environment.
 */
#include "X11Session.h"

#include <utility>

namespace apptest {

X11Session::X11Session(const X11SessionSetup& setup) : desktop_(setup.desktop), home_(setup.home) {
    if (setup.tray) tray_ = startTray(desktop_);
    if (setup.screenReader) view_.emplace(desktop_);
}

// Members go in reverse order of declaration: the application first, the desktop it runs on last.
X11Session::~X11Session() = default;

::testing::AssertionResult X11Session::ready() const {
    if (!desktop_.ready()) return ::testing::AssertionFailure() << desktop_.problem();
    if (view_ && !view_->ready()) return ::testing::AssertionFailure() << view_->problem();
    if (!microphone_.ready()) return ::testing::AssertionFailure() << "no sound server for the microphone";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult X11Session::start(LaunchOptions options) {
    // Assigning alone would start the new one while the old still ran.
    app_.reset();  // one that ran before is stopped first
    app_ = std::make_unique<RunningApplication>(desktop_, home_, microphone_, withSession(std::move(options)));
    return app_->waitUntilReady();
}

::testing::AssertionResult X11Session::startAgain(LaunchOptions options) {
    RunningApplication second(desktop_, home_, microphone_, withSession(std::move(options)));
    // The second process must end by itself; if it does not, its log joins the failure.
    if (auto ended = second.waitForExit(); !ended) return ended << second.log();
    return ::testing::AssertionSuccess();
}

LaunchOptions X11Session::withSession(LaunchOptions options) const {
    if (!view_) return options;
    Environment environment = view_->environment();
    // The caller's variables are written last, so they win over the view's.
    for (const auto& [key, value] : options.environment) environment[key] = value;
    options.environment = std::move(environment);
    return options;
}

}  // namespace apptest
