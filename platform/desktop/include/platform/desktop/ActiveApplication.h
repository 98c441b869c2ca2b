#pragma once
// Which application is in front: the class of the X window the window
// manager marks active. Free functions; any thread; none throws.

#include <cstdint>
#include <optional>
#include <string>

namespace platform::desktop {

struct ActiveApplication {
    std::string identifier;        // the window's class (WM_CLASS), as an application id
    std::optional<long> processID;  // _NET_WM_PID when the window sets it
    std::uint64_t window = 0;       // the X window (0: not an X window)
};

// Nothing when there is no X display, no active window or it has no class.
std::optional<ActiveApplication> activeApplication(const std::string& display = {});

// The application of the X window with the input focus now (or of its nearest
// ancestor with a class): where keys sent through the X server go. A window
// manager marks the window it focused (_NET_ACTIVE_WINDOW) only once it has
// heard of the focus, which on a busy machine can be long after a click.
// Nothing when there is no X display or the focus names no window with a class.
std::optional<ActiveApplication> inputFocusApplication(const std::string& display = {});

// The application of the X window that receives the keyboard now: the active
// window where a window manager marks one (_NET_ACTIVE_WINDOW), else the
// window with the input focus (or its nearest ancestor with a class).
// Nothing when there is no X display or neither names a window with a class.
std::optional<ActiveApplication> keyboardWindowApplication(const std::string& display = {});

// The active X window's application; without one (a Wayland session), the
// application of the element the accessibility bus reports focused (its bus
// name as the identifier); else nothing. Main thread (the bus calls block).
std::optional<ActiveApplication> frontmostApplication(const std::string& display = {});

}  // namespace platform::desktop
