#include "X11Display.h"

#include <atomic>
#include <mutex>

namespace platform::desktop::x11 {

namespace {

std::mutex trapMutex;  // one trap at a time
std::atomic<int> trappedError{0};

int recordError(Display*, XErrorEvent* event) {
    int expected = 0;
    trappedError.compare_exchange_strong(expected, event->error_code);
    return 0;
}

}  // namespace

DisplayPointer openDisplay(const std::string& name) {
    return DisplayPointer(XOpenDisplay(name.empty() ? nullptr : name.c_str()));
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
    trapMutex.lock();
    XSync(display_, False);
    trappedError = 0;
    previous_ = XSetErrorHandler(recordError);
}

ErrorTrap::~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
    trapMutex.unlock();
}

bool ErrorTrap::failed() {
    XSync(display_, False);
    return trappedError.load() != 0;
}

int ErrorTrap::firstErrorCode() const { return trappedError.load(); }

void ErrorTrap::reset() {
    XSync(display_, False);
    trappedError = 0;
}

}  // namespace platform::desktop::x11
