#include "X11HeldModifiers.h"

#include "X11Display.h"
#include "X11KeyKinds.h"
#include "X11KeyboardDevices.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <utility>

namespace platform::desktop::x11 {

namespace {

bool isDown(const char* keys, KeyCode code) { return (keys[code / 8] & (1 << (code % 8))) != 0; }

bool contains(const std::vector<KeyCode>& keys, KeyCode code) {
    return std::find(keys.begin(), keys.end(), code) != keys.end();
}

}  // namespace

HeldModifiers::HeldModifiers(Display* display, std::function<void(int, bool)> announce)
    : display_(display), announce_(std::move(announce)) {
    {
        // A typer killed while a key it pressed back was down left it down
        // for every program; the user's own keys stay as they are.
        ErrorTrap trap(display_);
        auto leftBehind = keysHeldByXTest(display_);
        const auto held = keysHeldByHands(display_, leftBehind);
        std::erase_if(leftBehind, [&held](KeyCode code) { return contains(held, code); });
        for (const KeyCode code : leftBehind) send(code, false);
        XSync(display_, False);
    }
    watch_ = std::make_unique<ReleaseWatch>(DisplayString(display_), [this](Display* watchDisplay, KeyCode code) {
        userReleased(watchDisplay, code);
    });
}

HeldModifiers::~HeldModifiers() { watch_.reset(); }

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

std::vector<KeyCode> HeldModifiers::keysDown(Display* display) {
    std::vector<KeyCode> down;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (int code = 8; code < 256; ++code) {
        const auto keycode = static_cast<KeyCode>(code);
        if (isDown(keys, keycode) && !changesNoTypedKey(XkbKeycodeToKeysym(display, keycode, 0, 0))) {
            down.push_back(keycode);
        }
    }
    return down;
}

void HeldModifiers::send(KeyCode keycode, bool pressed) {
    if (announce_) announce_(keycode, pressed);
    XTestFakeKeyEvent(display_, keycode, pressed ? True : False, CurrentTime);
}

bool HeldModifiers::takePressedBack(KeyCode keycode) {
    const std::lock_guard lock(mutex_);
    const auto found = std::find(pressedBack_.begin(), pressedBack_.end(), keycode);
    if (found == pressedBack_.end()) return false;
    pressedBack_.erase(found);
    return true;
}

void HeldModifiers::releaseKeysLetGo() {
    std::vector<KeyCode> pressedBack;
    {
        const std::lock_guard lock(mutex_);
        pressedBack = pressedBack_;
    }
    if (pressedBack.empty()) return;
    const auto held = keysHeldByHands(display_, pressedBack);
    for (const KeyCode code : pressedBack) {
        if (!contains(held, code) && takePressedBack(code)) send(code, false);
    }
    XSync(display_, False);
}

void HeldModifiers::userReleased(Display* watchDisplay, KeyCode keycode) {
    {
        const std::lock_guard lock(mutex_);
        if (!contains(pressedBack_, keycode)) return;
    }
    ErrorTrap trap(watchDisplay);
    // The same key may still be down on another of the user's keyboards.
    if (!keysHeldByHands(watchDisplay, {keycode}).empty() || !takePressedBack(keycode)) return;
    if (announce_) announce_(keycode, false);
    XTestFakeKeyEvent(watchDisplay, keycode, False, CurrentTime);
    XSync(watchDisplay, False);
}

bool HeldModifiers::release() {
    inInsertion_ = true;
    const auto down = keysDown(display_);
    // A lock key keeps its modifier on while it is down, and letting it go
    // through XTest would set or clear its lock in the user's stead.
    if (std::any_of(down.begin(), down.end(),
                    [this](KeyCode code) { return isLockKey(XkbKeycodeToKeysym(display_, code, 0, 0)); })) {
        return false;
    }
    releaseKeysLetGo();
    // A key typed while its own key is down would repeat instead of typing.
    for (const KeyCode code : down) {
        takePressedBack(code);
        send(code, false);
        if (!contains(released_, code)) released_.push_back(code);
    }
    XSync(display_, False);
    return true;
}

void HeldModifiers::restore() {
    if (!inInsertion_) return;
    std::vector<KeyCode> pressed;
    for (const KeyCode code : keysHeldByHands(display_, released_)) {
        if (!isModifier(code)) continue;  // pressing it back would type it
        send(code, true);
        pressed.push_back(code);
    }
    released_.clear();
    inInsertion_ = false;
    // Down before the watch may let it go: its release then comes after the press.
    XSync(display_, False);
    {
        const std::lock_guard lock(mutex_);
        pressedBack_.insert(pressedBack_.end(), pressed.begin(), pressed.end());
    }
    // One let go before it was listed is not the watch's.
    releaseKeysLetGo();
}

void HeldModifiers::releasePressedBack() {
    // The watch finds none left to let go (it may wait for the caller's trap: not joined here).
    std::vector<KeyCode> pressedBack;
    {
        const std::lock_guard lock(mutex_);
        pressedBack = std::exchange(pressedBack_, {});
    }
    for (const KeyCode code : pressedBack) send(code, false);
    XSync(display_, False);
}

}  // namespace platform::desktop::x11
