#pragma once
// Builds the application's core for the running desktop: the settings, the
// transcript store, the model store, permissions, the desktop backends
// (shortcuts, typing, clipboard, accessibility), the floating panels, the cue
// sounds and the AppEnvironment over them; and the operations the shell calls.
// Made once in main, after the QApplication. Main thread only.

#include "talvero/AppSection.h"

#include "talvero/ui/ShellContext.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace sembrel {
class LinkKeychain;
}

namespace talvero {
class ModelContainer;
}

namespace talvero::app {

// The start-up's reads of the disk and the session bus that nothing waits for
// until the core is built: the transcript store (opening it checks its whole
// file) and the keychain (whether a Secret Service answers). main starts them
// once it knows it is the one instance, so they run while the typefaces and
// the desktop's settings load.
struct StartupReads {
    std::future<std::shared_ptr<ModelContainer>> store;
    std::future<std::shared_ptr<sembrel::LinkKeychain>> keychain;  // null: no keychain
};
// Starts both on threads of their own.
StartupReads startStartupReads();

class ApplicationCore {
public:
    explicit ApplicationCore(std::vector<std::string> arguments, StartupReads reads = startStartupReads());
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
