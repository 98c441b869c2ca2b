#pragma once
// Bringing a window of ours to the user as a window manager expects it when
// the user asked for it (a tray entry, a second start): moved to the virtual
// desktop the user is on (_NET_WM_DESKTOP), then activated as a user's
// request (_NET_ACTIVE_WINDOW with the pager's source), which a manager
// honours where an application's own request could be refused as focus
// stealing or answered by switching the user to the window's desktop.
// Elsewhere (Wayland, no manager) Qt's own activation. Main thread only.

class QWidget;

namespace talvero::ui {

// Before un-minimising or showing: a window on another desktop is moved to
// the user's, so the manager does not take the user to it. No effect on a
// window the manager does not know yet.
void moveToCurrentDesktop(QWidget* window);

// Raised and given the focus on the desktop the user is on.
void activateForUser(QWidget* window);

}  // namespace talvero::ui
