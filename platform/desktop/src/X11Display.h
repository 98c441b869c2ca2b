#pragma once
// An X display connection for one owner, and a scope that catches the
// protocol errors of the requests made inside it instead of exiting.

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace platform::desktop::x11 {

// X keycodes of evdev keyboards are the evdev codes plus this.
constexpr int evdevKeycodeOffset = 8;

struct DisplayCloser {
    void operator()(Display* display) const {
        if (display) XCloseDisplay(display);
    }
};
using DisplayPointer = std::unique_ptr<Display, DisplayCloser>;

// Opens `name` (empty: $DISPLAY); null when it cannot.
DisplayPointer openDisplay(const std::string& name);

// While alive, X protocol errors are recorded instead of ending the process.
// Call failed() after an XSync to learn whether any request failed. One trap
// at a time per process (Xlib's handler is global).
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Syncs with the server, then tells whether an error arrived since the
    // trap was set (or since the last reset).
    bool failed();
    // The error code of the first failure (BadAccess, ...), 0 when none.
    int firstErrorCode() const;
    void reset();

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

}  // namespace platform::desktop::x11
