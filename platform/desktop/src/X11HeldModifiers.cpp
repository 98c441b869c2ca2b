#include "X11HeldModifiers.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XI.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

namespace platform::desktop::x11 {

namespace {

constexpr auto pollInterval = std::chrono::milliseconds(10);

bool isDown(const char* keys, KeyCode code) { return (keys[code / 8] & (1 << (code % 8))) != 0; }

// Holding a lock key changes nothing once it has toggled.
bool isLockKey(KeySym symbol) {
    return symbol == XK_Caps_Lock || symbol == XK_Shift_Lock || symbol == XK_Num_Lock || symbol == XK_Scroll_Lock ||
           symbol == XK_ISO_Lock || symbol == XK_ISO_Level3_Lock || symbol == XK_ISO_Level5_Lock;
}

}  // namespace

HeldModifiers::HeldModifiers(Display* display, std::function<void(int, bool)> announce)
    : display_(display), announce_(std::move(announce)) {}

bool HeldModifiers::isModifier(KeyCode keycode) {
    // AltGr (ISO_Level3_Shift) sets its modifier through an XKB action, so the
    // core modifier map does not list its key: the key's own symbol tells.
    if (IsModifierKey(XkbKeycodeToKeysym(display_, keycode, 0, 0))) return true;
    XModifierKeymap* map = XGetModifierMapping(display_);
    if (!map) return false;
    bool modifier = false;
    for (int row = 0; !modifier && row < 8; ++row) {
        if (row == LockMapIndex) continue;
        for (int k = 0; k < map->max_keypermod && !modifier; ++k) {
            modifier = map->modifiermap[row * map->max_keypermod + k] == keycode;
        }
    }
    XFreeModifiermap(map);
    return modifier;
}

std::vector<KeyCode> HeldModifiers::keysDown() {
    std::vector<KeyCode> down;
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    for (int code = 8; code < 256; ++code) {
        const auto keycode = static_cast<KeyCode>(code);
        if (isDown(keys, keycode) && !isLockKey(XkbKeycodeToKeysym(display_, keycode, 0, 0))) down.push_back(keycode);
    }
    return down;
}

std::vector<KeyCode> HeldModifiers::keysHeldOnKeyboards(const std::vector<KeyCode>& keys) {
    std::vector<KeyCode> held;
    if (keys.empty()) return held;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
    if (!devices) return held;
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& info = devices[i];
        // XTest's devices carry our own presses (and the ones we released).
        if (info.use != XISlaveKeyboard || !info.name || std::strstr(info.name, "XTEST")) continue;
        XDevice* device = XOpenDevice(display_, static_cast<XID>(info.deviceid));
        if (!device) continue;
        if (XDeviceState* state = XQueryDeviceState(display_, device)) {
            auto* entry = reinterpret_cast<unsigned char*>(state->data);
            for (int c = 0; c < state->num_classes; ++c) {
                const auto* any = reinterpret_cast<XInputClass*>(entry);
                if (any->c_class == KeyClass) {
                    const auto* status = reinterpret_cast<XKeyStatus*>(entry);
                    for (const KeyCode code : keys) {
                        if (isDown(status->keys, code) && std::find(held.begin(), held.end(), code) == held.end()) {
                            held.push_back(code);
                        }
                    }
                }
                if (any->length == 0) break;
                entry += any->length;
            }
            XFreeDeviceState(state);
        }
        XCloseDevice(display_, device);
    }
    XIFreeDeviceInfo(devices);
    return held;
}

void HeldModifiers::send(KeyCode keycode, bool pressed) {
    if (announce_) announce_(keycode, pressed);
    XTestFakeKeyEvent(display_, keycode, pressed ? True : False, CurrentTime);
}

void HeldModifiers::releaseKeysLetGo() {
    if (pressedBack_.empty()) return;
    const auto held = keysHeldOnKeyboards(pressedBack_);
    for (const KeyCode code : pressedBack_) {
        if (std::find(held.begin(), held.end(), code) == held.end()) send(code, false);
    }
    pressedBack_ = held;
    XSync(display_, False);
}

void HeldModifiers::release(std::chrono::milliseconds wait) {
    inInsertion_ = true;
    auto down = keysDown();
    if (!down.empty() && !waited_) {
        waited_ = true;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!down.empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(pollInterval);
            down = keysDown();
        }
    }
    releaseKeysLetGo();
    // A key typed while its own key is down would repeat instead of typing.
    for (const KeyCode code : down) {
        send(code, false);
        std::erase(pressedBack_, code);
        if (std::find(released_.begin(), released_.end(), code) == released_.end()) released_.push_back(code);
    }
    XSync(display_, False);
}

void HeldModifiers::restore() {
    if (!inInsertion_) return;
    for (const KeyCode code : keysHeldOnKeyboards(released_)) {
        if (!isModifier(code)) continue;  // pressing it back would type it
        send(code, true);
        pressedBack_.push_back(code);
    }
    released_.clear();
    waited_ = false;
    inInsertion_ = false;
    XSync(display_, False);
    // One let go just before it was pressed back stays down otherwise, for
    // every application, until the next insertion.
    releaseKeysLetGo();
}

void HeldModifiers::releasePressedBack() {
    for (const KeyCode code : std::exchange(pressedBack_, {})) send(code, false);
    XSync(display_, False);
}

}  // namespace platform::desktop::x11
