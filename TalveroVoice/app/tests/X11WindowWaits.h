#pragma once
// The application's windows as a test on X11 waits for them: its main
// window and its tray icon shown, and a window where the user can reach it.
// Main thread only.
#include "X11Windows.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/types.h>

namespace apptest {

// Waits until `pid` shows its main window (and its icon in a tray); `found` is then that window.
::testing::AssertionResult waitForMainWindow(const X11Windows& windows, pid_t pid, unsigned long& found);
::testing::AssertionResult waitForTrayIcon(const X11Windows& windows, pid_t pid, unsigned long& found);

// `window` is where the user is (their desktop, or every one), shown
// normally (not minimised), viewable and active.
bool reachable(const X11Windows& windows, unsigned long window);
// Waits for that; the failure says `when` and where the window was.
::testing::AssertionResult waitUntilReachable(const X11Windows& windows, unsigned long window,
                                              const std::string& when);

}  // namespace apptest
