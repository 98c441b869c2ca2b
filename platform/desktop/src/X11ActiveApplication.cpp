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

}  // namespace

std::optional<ActiveApplication> activeApplication(const std::string& displayName) {
    auto display = x11::openDisplay(displayName);
    if (!display) return std::nullopt;
    x11::ErrorTrap trap(display.get());  // the active window may vanish meanwhile
    const auto window =
        cardinalProperty(display.get(), DefaultRootWindow(display.get()), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!window || *window == 0) return std::nullopt;
    XClassHint hint{};
    if (!XGetClassHint(display.get(), static_cast<Window>(*window), &hint)) return std::nullopt;
    std::string identifier = hint.res_class ? hint.res_class : "";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    if (identifier.empty() || trap.failed()) return std::nullopt;
    ActiveApplication application{identifier, std::nullopt};
    if (auto pid = cardinalProperty(display.get(), static_cast<Window>(*window), "_NET_WM_PID", XA_CARDINAL)) {
        application.processID = static_cast<long>(*pid);
    }
    return application;
}

}  // namespace platform::desktop
