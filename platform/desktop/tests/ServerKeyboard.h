#pragma once
// The user's hands for tests: key events on the X server's own keyboard
// device (Xvfb's), not on XTest's, so they are what a typer sees of a real
// keyboard. Presses by evdev code, each synced with the server before
// returning.

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace desktoptest {

class ServerKeyboard {
public:
    explicit ServerKeyboard(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (!display_) return;
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            if (devices[i].use != XISlaveKeyboard) continue;
            XDevice*& slot = std::strstr(devices[i].name, "XTEST") ? xtest_ : device_;
            if (!slot) slot = XOpenDevice(display_, static_cast<XID>(devices[i].deviceid));
        }
        XIFreeDeviceInfo(devices);
    }
    ~ServerKeyboard() {
        for (XDevice* device : {device_, xtest_}) {
            if (device) XCloseDevice(display_, device);
        }
        if (display_) XCloseDisplay(display_);
    }
    ServerKeyboard(const ServerKeyboard&) = delete;
    ServerKeyboard& operator=(const ServerKeyboard&) = delete;

    bool ok() const { return device_ && xtest_; }

    void key(int evdev, bool down) {
        XTestFakeDeviceKeyEvent(display_, device_, static_cast<unsigned>(evdev + 8), down ? True : False, nullptr, 0,
                                CurrentTime);
        XSync(display_, False);
    }

    void tap(int evdev) {
        key(evdev, true);
        key(evdev, false);
    }

    // Whether the server's core keyboard (what applications see) holds the key.
    bool coreHolds(int evdev) {
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        return isDown(keys, evdev);
    }
    // Whether XTest's own keyboard device holds the key.
    bool xtestHolds(int evdev) {
        const auto down = keysDown(xtest_);
        return std::find(down.begin(), down.end(), evdev) != down.end();
    }
    // The evdev codes of the keys XTest's own keyboard holds.
    std::vector<int> xtestKeys() { return keysDown(xtest_); }
    // The evdev codes of the keys the server's own keyboard (the hands) holds.
    std::vector<int> handKeys() { return keysDown(device_); }

private:
    std::vector<int> keysDown(XDevice* device) {
        std::vector<int> down;
        XDeviceState* state = XQueryDeviceState(display_, device);
        auto* entry = reinterpret_cast<unsigned char*>(state->data);
        for (int c = 0; c < state->num_classes; ++c) {
            const auto* any = reinterpret_cast<XInputClass*>(entry);
            if (any->c_class == KeyClass) {
                for (int evdev = 0; evdev < 248; ++evdev) {
                    if (isDown(reinterpret_cast<XKeyStatus*>(entry)->keys, evdev)) down.push_back(evdev);
                }
            }
            if (any->length == 0) break;
            entry += any->length;
        }
        XFreeDeviceState(state);
        return down;
    }

    static bool isDown(const char* keys, int evdev) {
        const int keycode = evdev + 8;
        return (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
    }

    Display* display_;
    XDevice* device_ = nullptr;  // the server's own keyboard
    XDevice* xtest_ = nullptr;
};

}  // namespace desktoptest
