#include "X11ReleaseWatch.h"

#include "X11Display.h"
#include "X11KeyboardDevices.h"

#include <X11/extensions/XInput2.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::desktop::x11 {

ReleaseWatch::ReleaseWatch(const std::string& displayName, std::function<void(Display*, KeyCode)> released)
    : released_(std::move(released)) {
    display_ = XOpenDisplay(displayName.c_str());
    if (!display_) return;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error) ||
        XIQueryVersion(display_, &major, &minor) != Success) {
        return;
    }
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_HierarchyChanged);
    // Every device, so that each release names the keyboard it came from.
    XIEventMask mask{XIAllDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    XSync(display_, False);
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

ReleaseWatch::~ReleaseWatch() {
    if (thread_.joinable()) {
        thread_.request_stop();
        const std::uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (wake_ >= 0) ::close(wake_);
    if (display_) XCloseDisplay(display_);
}

void ReleaseWatch::run(std::stop_token stop) {
    std::set<int> hands = handKeyboards(display_);
    pollfd watched[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_, POLLIN, 0}};
    while (!stop.stop_requested()) {
        if (XPending(display_) == 0) {
            if (::poll(watched, 2, -1) < 0) continue;  // a signal
            if (watched[0].revents & (POLLHUP | POLLERR)) return;  // the server went away
            continue;
        }
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != GenericEvent || event.xcookie.extension != opcode_ ||
            !XGetEventData(display_, &event.xcookie)) {
            continue;
        }
        if (event.xcookie.evtype == XI_HierarchyChanged) {
            hands = handKeyboards(display_);
        } else if (event.xcookie.evtype == XI_RawKeyRelease) {
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            if (hands.count(raw->deviceid) && raw->detail >= 8 && raw->detail < 256) {
                released_(display_, static_cast<KeyCode>(raw->detail));
            }
        }
        XFreeEventData(display_, &event.xcookie);
    }
}

}  // namespace platform::desktop::x11
