/*
 * Starts trayer on the given desktop, with the desktop's variables laid over the neutral
 * environment so that it finds that display, and hands the process to the caller.
 */
#include "X11Tray.h"

#include "X11Desktop.h"

#include <vector>

namespace apptest {

std::unique_ptr<ChildProcess> startTray(const X11Desktop& desktop, const TrayPlacement& placement) {
    Environment environment = neutralEnvironment();
    for (const auto& [key, value] : desktop.environment()) environment[key] = value;
    // The dock type and the strut tell the window manager to keep other windows off the panel's
    // strip.
    std::vector<std::string> arguments{"--edge",        placement.edge, "--height", std::to_string(placement.height),
                                       "--SetDockType", "true",         "--SetPartialStrut", "true"};
    if (placement.fullWidth) {
        arguments.insert(arguments.end(), {"--widthtype", "percent", "--width", "100"});
    } else {
        // The width follows the icons here.
        arguments.insert(arguments.end(), {"--widthtype", "request"});
    }
    return std::make_unique<ChildProcess>("/usr/bin/trayer", "trayer", arguments, environment,
                                          ChildProcess::Streams{});
}

}  // namespace apptest
