#pragma once
// The application's answers to the desktop once it has launched: a second
// launch reopens the main window, the application's activation reaches the
// shell, and the desktop's light/dark change reaches the core (the kit's
// haptics go through the core's performer, which main installs and which
// reads the "hapticFeedback" setting). The application itself keeps
// running with no window (set in main before any window exists). Made once
// by main after the shell. Main thread only.

#include <QObject>

namespace talvero::ui {
class ShellApplication;
class SingleInstanceGuard;
}  // namespace talvero::ui

namespace talvero::uikit {
class SystemColorScheme;
}

namespace talvero::app {

class ApplicationCore;

class AppDelegate : public QObject {
public:
    AppDelegate(ApplicationCore& core, ui::ShellApplication& shell, ui::SingleInstanceGuard& guard,
                uikit::SystemColorScheme& scheme, QObject* parent = nullptr);
};

}  // namespace talvero::app
