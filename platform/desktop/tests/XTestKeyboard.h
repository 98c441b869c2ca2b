#pragma once
// Another client's keyboard for tests: XTest presses by evdev code, each
// synced with the server before returning.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <initializer_list>
#include <string>

namespace desktoptest {

class XTestKeyboard {
public:
    explicit XTestKeyboard(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
    ~XTestKeyboard() {
        if (display_) XCloseDisplay(display_);
    }
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;

    void key(int evdev, bool down) {
        XTestFakeKeyEvent(display_, static_cast<unsigned>(evdev + 8), down ? True : False, CurrentTime);
        XSync(display_, False);
    }
    // Presses `held`, taps `evdev`, lets `held` go.
    void tap(std::initializer_list<int> held, int evdev) {
        for (int k : held) key(k, true);
        key(evdev, true);
        key(evdev, false);
        for (int k : held) key(k, false);
    }
    Display* display() const { return display_; }

private:
    Display* display_;
};

}  // namespace desktoptest
