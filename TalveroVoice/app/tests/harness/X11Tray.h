#pragma once
// A panel with a tray (trayer, XEmbed) on an X11 desktop, reserving its
// strip of the screen as a desktop's panel does. Main thread only.
#include "ChildProcess.h"

#include <memory>
#include <string>

namespace apptest {

class X11Desktop;

struct TrayPlacement {
    std::string edge = "top";  // "top" or "bottom"
    int height = 24;           // pixels; trayer takes at most 200
    bool fullWidth = false;    // the whole edge, else as wide as its icons ask
};

// Runs until the result is dropped.
std::unique_ptr<ChildProcess> startTray(const X11Desktop& desktop, const TrayPlacement& placement = {});

}  // namespace apptest
