/*
 * Polls the X server through waitUntil, with kStepDeadline as the limit, until a process shows a
 * window or a given window becomes reachable, and returns the outcome as a gtest assertion.
 */
#include "X11WindowWaits.h"

#include "Waiting.h"

namespace apptest {

::testing::AssertionResult waitForMainWindow(const X11Windows& windows, pid_t pid, unsigned long& found) {
    // Each poll overwrites `found`; 0 means there is no such window yet.
    return waitUntil([&] { return (found = windows.mainWindow(pid)) != 0; }, kStepDeadline, "the main window");
}

::testing::AssertionResult waitForTrayIcon(const X11Windows& windows, pid_t pid, unsigned long& found) {
    return waitUntil([&] { return (found = windows.trayIcon(pid)) != 0; }, kStepDeadline, "the tray icon");
}

bool reachable(const X11Windows& windows, unsigned long window) {
    const auto on = windows.desktopOf(window);
    // A window that names no desktop counts as unreachable; 0xFFFFFFFF marks one shown on every
    // desktop.
    return on && (on == windows.currentDesktop() || *on == 0xFFFFFFFF) &&
           windows.state(window) == WindowState::normal && windows.viewable(window) &&
           windows.activeWindow() == window;
}

::testing::AssertionResult waitUntilReachable(const X11Windows& windows, unsigned long window,
                                              const std::string& when) {
    return waitUntil([&] { return reachable(windows, window); }, kStepDeadline, "the window reachable " + when, [&] {
        // 99 stands in for a desktop number that could not be read.
        return "desktop " + std::to_string(windows.desktopOf(window).value_or(99)) + " of the user's " +
               std::to_string(windows.currentDesktop().value_or(99)) + ", state " +
               std::to_string(static_cast<int>(windows.state(window))) + ", active " +
               std::to_string(windows.activeWindow());
    });
}

}  // namespace apptest
