#include "X11KeyboardDevices.h"

#include <X11/extensions/XI.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace platform::desktop::x11 {

namespace {

bool keyBitSet(const char* keys, KeyCode code) { return (keys[code / 8] & (1 << (code % 8))) != 0; }

// Calls `read` with the key bitmap of each slave keyboard that `wanted` picks (by name).
void readKeyboards(Display* display, const std::function<bool(const char*)>& wanted,
                   const std::function<void(const char*)>& read) {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    if (!devices) return;
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& info = devices[i];
        if (info.use != XISlaveKeyboard || !info.name || !wanted(info.name)) continue;
        XDevice* device = XOpenDevice(display, static_cast<XID>(info.deviceid));
        if (!device) continue;
        if (XDeviceState* state = XQueryDeviceState(display, device)) {
            auto* entry = reinterpret_cast<unsigned char*>(state->data);
            for (int c = 0; c < state->num_classes; ++c) {
                const auto* any = reinterpret_cast<XInputClass*>(entry);
                if (any->c_class == KeyClass) read(reinterpret_cast<XKeyStatus*>(entry)->keys);
                if (any->length == 0) break;
                entry += any->length;
            }
            XFreeDeviceState(state);
        }
        XCloseDevice(display, device);
    }
    XIFreeDeviceInfo(devices);
}

}  // namespace

bool isXTestDevice(const char* name) { return name && std::strstr(name, "XTEST") != nullptr; }

namespace {

// The ids of the slave keyboards that are XTest's, or those that are not.
std::set<int> slaveKeyboards(Display* display, bool xtest) {
    std::set<int> ids;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    if (!devices) return ids;
    for (int i = 0; i < count; ++i) {
        if (devices[i].use == XISlaveKeyboard && isXTestDevice(devices[i].name) == xtest) {
            ids.insert(devices[i].deviceid);
        }
    }
    XIFreeDeviceInfo(devices);
    return ids;
}

}  // namespace

std::set<int> handKeyboards(Display* display) { return slaveKeyboards(display, false); }

std::set<int> xtestKeyboards(Display* display) { return slaveKeyboards(display, true); }

std::vector<KeyCode> keysHeldByHands(Display* display, const std::vector<KeyCode>& keys) {
    std::vector<KeyCode> held;
    if (keys.empty()) return held;
    readKeyboards(
        display, [](const char* name) { return !isXTestDevice(name); },
        [&](const char* down) {
            for (const KeyCode code : keys) {
                if (keyBitSet(down, code) && std::find(held.begin(), held.end(), code) == held.end()) held.push_back(code);
            }
        });
    return held;
}

std::vector<KeyCode> keysHeldByXTest(Display* display) {
    std::vector<KeyCode> held;
    readKeyboards(display, isXTestDevice, [&](const char* down) {
        for (int code = 8; code < 256; ++code) {
            const auto keycode = static_cast<KeyCode>(code);
            if (keyBitSet(down, keycode) && std::find(held.begin(), held.end(), keycode) == held.end()) {
                held.push_back(keycode);
            }
        }
    });
    return held;
}

}  // namespace platform::desktop::x11
