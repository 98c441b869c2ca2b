#pragma once
// A user's X11 session for whole-application tests: Xvfb (with openbox
// unless asked otherwise), a panel's tray if asked for, the accessibility
// bus if the test reads the window through it, the microphone and the
// user's home; then the application started there, and started again as a
// user does when it already runs. What a test does between (a store written
// into the home, a tray started late) stays in the test.
//
//   apptest::X11Session session({.tray = true, .home = {.mode = apptest::DictationMode::toggle}});
//   ASSERT_TRUE(session.ready());
//   ASSERT_TRUE(session.start());
//   session.app().tap(apptest::UserKey::rightCtrl());
//
// Main thread only.
#include "AccessibleView.h"
#include "Microphone.h"
#include "RunningApplication.h"
#include "UserHome.h"
#include "X11Desktop.h"
#include "X11Tray.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace apptest {

struct X11SessionSetup {
    X11Options desktop = {.screen = "1366x768", .windowManager = true};
    bool tray = false;          // a panel's tray along the top (X11Tray.h), up before the application
    bool screenReader = false;  // the accessibility bus (view()), its environment given to every start
    HomeSetup home = {};
};

class X11Session {
public:
    explicit X11Session(const X11SessionSetup& setup = {});
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    // The desktop, the accessibility bus and the microphone are up; else which is not.
    ::testing::AssertionResult ready() const;
    // Starts the application (`options` added to the session's) and waits
    // until it is ready; one started before is stopped first.
    ::testing::AssertionResult start(LaunchOptions options = {});
    // Starts it again while it runs: the second start hands over to the first and ends.
    ::testing::AssertionResult startAgain(LaunchOptions options = {});

    X11Desktop& desktop() { return desktop_; }
    // Only with `screenReader`.
    AccessibleView& view() { return *view_; }
    Microphone& microphone() { return microphone_; }
    const UserHome& home() const { return home_; }
    // Only after start().
    RunningApplication& app() { return *app_; }

private:
    LaunchOptions withSession(LaunchOptions options) const;

    X11Desktop desktop_;
    std::unique_ptr<ChildProcess> tray_;
    std::optional<AccessibleView> view_;
    Microphone microphone_;
    UserHome home_;
    std::unique_ptr<RunningApplication> app_;
};

}  // namespace apptest
