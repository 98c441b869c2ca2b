#include "platform/desktop/ActiveApplication.h"

#include "X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace platform::desktop {

namespace {

// The first 32-bit value of a window property of the given type.
std::optional<unsigned long> cardinalProperty(Display* display, Window window, const char* name, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, True);
    if (property == None) return std::nullopt;
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &count, &remaining,
                           &data) != Success) {
        return std::nullopt;
    }
    std::optional<unsigned long> value;
    if (data && actualType == type && format == 32 && count == 1) value = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return value;
}

// The application of `window`: its class and process. Caller holds an error trap.
std::optional<ActiveApplication> applicationOf(Display* display, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return std::nullopt;
    std::string identifier = hint.res_class ? hint.res_class : "";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    if (identifier.empty()) return std::nullopt;
    ActiveApplication application{identifier, std::nullopt, window};
    if (auto pid = cardinalProperty(display, window, "_NET_WM_PID", XA_CARDINAL)) {
        application.processID = static_cast<long>(*pid);
    }
    return application;
}

// Whether the root window carries _NET_ACTIVE_WINDOW at all: a window
// manager that keeps it sets it to none while no window is active.
bool windowManagerMarksActive(Display* display) {
    const Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (property == None) return false;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 0, False,
                                          AnyPropertyType, &actualType, &format, &count, &remaining, &data);
    if (data) XFree(data);
    return status == Success && actualType != None;
}

// The application of the window with the input focus. Caller holds an error trap.
std::optional<ActiveApplication> focusedApplication(Display* display) {
    const Window root = DefaultRootWindow(display);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // A focus window without a class (a toolkit's focus proxy) belongs to the
    // nearest ancestor that has one.
    while (focus != None && focus != PointerRoot && focus != root) {
        if (auto application = applicationOf(display, focus)) return application;
        Window parent = None;
        Window rootReturn = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, focus, &rootReturn, &parent, &children, &count)) return std::nullopt;
        if (children) XFree(children);
        focus = parent;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ActiveApplication> activeApplication(const std::string& displayName) {
    auto display = x11::openDisplay(displayName);
    if (!display) return std::nullopt;
    x11::ErrorTrap trap(display.get());  // the active window may vanish meanwhile
    const auto window =
        cardinalProperty(display.get(), DefaultRootWindow(display.get()), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!window || *window == 0) return std::nullopt;
    auto application = applicationOf(display.get(), static_cast<Window>(*window));
    if (trap.failed()) return std::nullopt;
    return application;
}

std::optional<ActiveApplication> inputFocusApplication(const std::string& displayName) {
    auto display = x11::openDisplay(displayName);
    if (!display) return std::nullopt;
    x11::ErrorTrap trap(display.get());  // the window may vanish meanwhile
    auto application = focusedApplication(display.get());
    if (trap.failed()) return std::nullopt;
    return application;
}

std::optional<ActiveApplication> keyboardWindowApplication(const std::string& displayName) {
    auto display = x11::openDisplay(displayName);
    if (!display) return std::nullopt;
    Display* connection = display.get();
    x11::ErrorTrap trap(connection);  // the window may vanish meanwhile
    std::optional<ActiveApplication> application;
    if (windowManagerMarksActive(connection)) {
        const auto active = cardinalProperty(connection, DefaultRootWindow(connection), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        if (!active || *active == 0) return std::nullopt;
        application = applicationOf(connection, static_cast<Window>(*active));
    } else {
        application = focusedApplication(connection);
    }
    if (trap.failed()) return std::nullopt;
    return application;
}

}  // namespace platform::desktop
