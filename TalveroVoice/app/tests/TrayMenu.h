#pragma once
// The user's way through the application's menu in a panel's tray on an
// X11 desktop (X11Tray.h starts one): a click on the icon, then the item.
// Shared by the tests that quit the application as a user does. Main
// thread only.
#include "X11Tray.h"

#include <gtest/gtest.h>

#include <sys/types.h>

namespace apptest {

class X11Desktop;
class X11Windows;

inline constexpr int kQuitItem = -1;  // the last item: "Quit Talvero Vurer"
inline constexpr int kOpenItem = -2;  // the one before it
inline constexpr int kLiveItem = 2;   // after "Start Dictation" (Cancel Recording is disabled)

// The user on the tray: a click on the icon opens its menu; the last item
// is clicked, the others reached with the arrow keys (`steps`: up from the
// end when negative, down from the top when positive) and Return.
::testing::AssertionResult chooseInTrayMenu(X11Desktop& desktop, const X11Windows& windows, pid_t pid, int steps);

}  // namespace apptest
