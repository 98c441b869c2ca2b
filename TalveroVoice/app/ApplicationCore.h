#pragma once
// Builds the application's core for the running desktop: the settings, the
// transcript store, the model store, permissions, the desktop backends
// (shortcuts, typing, clipboard, accessibility), the floating panels, the cue
// sounds and the AppEnvironment over them; and the operations the shell calls.
// Made once in main, after the QApplication. Main thread only.

#include "talvero/AppSection.h"

#include "talvero/ui/ShellContext.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace talvero::app {

class ApplicationCore {
public:
    explicit ApplicationCore(std::vector<std::string> arguments);
    ~ApplicationCore();
    ApplicationCore(const ApplicationCore&) = delete;
    ApplicationCore& operator=(const ApplicationCore&) = delete;

    // What the main window and the tray are built from.
    ui::ShellContext shellContext() const;
    // The desktop's light/dark choice changed (the core redraws in system mode).
    void systemAppearanceChanged();

private:
    struct Parts;
    static QWidget* makePage(Parts& parts, AppSection section);
    std::unique_ptr<Parts> parts_;
};

}  // namespace talvero::app
