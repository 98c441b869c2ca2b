#pragma once
// Which application is in front: the class of the X window the window
// manager marks active. Free functions; any thread; none throws.

#include <optional>
#include <string>

namespace platform::desktop {

struct ActiveApplication {
    std::string identifier;        // the window's class (WM_CLASS), as an application id
    std::optional<long> processID;  // _NET_WM_PID when the window sets it
};

// Nothing when there is no X display, no active window or it has no class.
std::optional<ActiveApplication> activeApplication(const std::string& display = {});

}  // namespace platform::desktop
