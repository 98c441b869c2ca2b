#pragma once
// A desktop the application runs on in a test, with its private session bus:
// what the programs started on it need in their environment, the user's
// hands on its keyboard, and how to tell that the application is up and
// reading the user's keys. X11Desktop.h and WaylandDesktop.h make them.
// Main thread only.
#include "ChildProcess.h"

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace apptest {

class Desktop {
public:
    virtual ~Desktop() = default;

    // Everything it needs is up; problem() says what is not.
    virtual bool ready() const = 0;
    virtual std::string problem() const = 0;
    // "Xvfb", "Xvfb with openbox", "KWin", "weston": for messages.
    virtual std::string name() const = 0;

    // DISPLAY or WAYLAND_DISPLAY, the session bus, the platform Qt uses, the desktop's name.
    virtual Environment environment() const = 0;
    // Presses or lets go of a key (evdev code) as the user's keyboard does.
    virtual void key(int evdev, bool down) = 0;
    // Whether the application (process `pid`; `log`, what it wrote to its
    // terminal) shows its window and has asked for its shortcuts.
    virtual bool applicationReady(pid_t pid, const std::string& log) = 0;
    // Where the user's programs write their desktop entries (the home's
    // applications folder): the desktop reads them there, as a real one
    // does from the user's data folder (KWin grants interfaces by them).
    virtual void shareApplications(const std::filesystem::path& /*folder*/) {}
};

}  // namespace apptest
