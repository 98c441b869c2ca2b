#include "TrayMenu.h"

#include "Waiting.h"
#include "X11Desktop.h"
#include "X11WindowWaits.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace apptest {

namespace {

// evdev key codes
constexpr int kKeyUp = 103;
constexpr int kKeyDown = 108;
constexpr int kKeyEnter = 28;
// Inside the menu's last item, above the menu's bottom margin.
constexpr int kLastItemFromBottom = 12;

}  // namespace

::testing::AssertionResult chooseInTrayMenu(X11Desktop& desktop, const X11Windows& windows, pid_t pid, int steps) {
    unsigned long icon = 0;
    if (auto shown = waitForTrayIcon(windows, pid, icon); !shown) return shown;
    windows.click(icon, 1);
    unsigned long popup = 0;
    auto menu = waitUntil(
        [&] {
            // The icon clicked went (the tray it sat in changed): the user clicks the one put up anew.
            // One still there has the click, and another click would close the menu it opens. Asked
            // first: a menu the click opened was mapped before the icon went (the application's
            // requests reach the server in order).
            const bool gone = !windows.viewable(icon);
            if ((popup = windows.popupMenu(pid)) != 0) return true;
            if (!gone) return false;
            if (const unsigned long now = windows.trayIcon(pid); now != 0) windows.click(icon = now, 1);
            return false;
        },
        kStepDeadline, "the tray menu");
    if (!menu) return menu;
    if (steps == kQuitItem) {
        windows.click(popup, 1, kLastItemFromBottom);
        return waitUntil([&] { return windows.popupMenu(pid) == 0; }, kStepDeadline, "the tray menu to close");
    }
    for (int i = 0; i < std::abs(steps); ++i) {
        desktop.key(steps < 0 ? kKeyUp : kKeyDown, true);
        desktop.key(steps < 0 ? kKeyUp : kKeyDown, false);
    }
    desktop.key(kKeyEnter, true);
    desktop.key(kKeyEnter, false);
    return waitUntil([&] { return windows.popupMenu(pid) == 0; }, kStepDeadline, "the tray menu to close");
}

}  // namespace apptest
