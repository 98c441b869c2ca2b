/*
 * Reads the clipboard through the X selection protocol: it asks the owner to write its text as a
 * property on an unmapped window made here, waits up to ten seconds for the owner's notice, then
 * copies the property out.
 */
#include "X11Clipboard.h"

#include "Waiting.h"  // GoogleTest before Xlib, whose macros (None) it would trip over

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>

namespace apptest {

std::optional<std::string> readX11Clipboard(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (!display) return std::nullopt;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom target = XInternAtom(display, "TALVERO_TEST_CLIPBOARD", False);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    std::optional<std::string> text;
    if (XGetSelectionOwner(display, clipboard) != None) {
        XConvertSelection(display, clipboard, utf8, target, window, CurrentTime);
        XFlush(display);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool answered = false;
        while (!answered && std::chrono::steady_clock::now() < deadline) {
            // XNextEvent would block on an empty queue, so the connection is polled in slices of
            // 50 ms and the deadline is looked at between them.
            if (!XPending(display)) {
                pollfd ready{ConnectionNumber(display), POLLIN, 0};
                ::poll(&ready, 1, 50);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionNotify || event.xselection.requestor != window) continue;
            answered = true;
            // The owner answered but refused the conversion to UTF-8, so the result is nothing, as
            // with no owner at all.
            if (event.xselection.property == None) break;
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            // The length counts units of 32 bits, so 1 << 20 asks for up to 4 MiB. True deletes
            // the property once it is read to its end.
            if (XGetWindowProperty(display, window, target, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                                   &after, &data) == Success &&
                data) {
                text = std::string(reinterpret_cast<const char*>(data), count);
                XFree(data);
            }
        }
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return text;
}

}  // namespace apptest
