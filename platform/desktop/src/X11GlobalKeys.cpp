#include "platform/desktop/GlobalKeys.h"

#include "X11Display.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <map>

namespace platform::desktop {

namespace {

using x11::ErrorTrap;

// X keycodes of evdev keyboards are the evdev codes plus 8.
constexpr int xKeycodeOffset = 8;

// Grabs hold under every state of the two lock keys.
constexpr unsigned int lockCombinations[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

unsigned int grabMask(GrabModifiers modifiers) {
    return (modifiers.control ? ControlMask : 0u) | (modifiers.shift ? ShiftMask : 0u) |
           (modifiers.alt ? Mod1Mask : 0u) | (modifiers.super ? Mod4Mask : 0u);
}

struct Grab {
    int keycode;
    unsigned int mask;
    // Its variants with Shift, held only while Shift is locked (Shift Lock
    // adds Shift to every key's state) and the shortcut lacks Shift itself.
    bool withShift = false;
    // The last press came through those variants, so its release may too.
    bool pressedWithShift = false;
};

class X11GlobalKeys final : public GlobalKeys {
public:
    explicit X11GlobalKeys(x11::DisplayPointer connection) : display_(std::move(connection)) {
        Display* display = display_.get();
        Bool supported = False;
        // Holding a key then repeats presses only, not release-press pairs.
        XkbSetDetectableAutoRepeat(display, True, &supported);
        int event = 0;
        int error = 0;
        hasInput2_ = XQueryExtension(display, "XInputExtension", &input2Opcode_, &event, &error);
        if (hasInput2_) {
            // 2.1 and later deliver raw events also while another client grabs
            // the keyboard; 2.0 clients hear nothing until that grab ends.
            int major = 2;
            int minor = 2;
            hasInput2_ = XIQueryVersion(display, &major, &minor) == Success;
        }
        int major = XkbMajorVersion;
        int minor = XkbMinorVersion;
        int xkbOpcode = 0;
        if (XkbQueryExtension(display, &xkbOpcode, &xkbEvent_, &error, &major, &minor)) {
            // Shift Lock turning on or off changes which grabs the shortcuts need.
            XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbModifierLockMask, XkbModifierLockMask);
            XkbStateRec state{};
            if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) shiftLocked_ = state.locked_mods & ShiftMask;
        }
    }

    ~X11GlobalKeys() override { ungrabAll(); }

    GrabResult grab(std::uint32_t id, int evdevCode, GrabModifiers modifiers) override {
        Display* display = display_.get();
        ungrab(id);
        const int keycode = evdevCode + xKeycodeOffset;
        int minimum = 0;
        int maximum = 0;
        XDisplayKeycodes(display, &minimum, &maximum);
        if (keycode < minimum || keycode > maximum) return GrabResult::unknownKey;
        const unsigned int mask = grabMask(modifiers);
        for (auto& [other, grabbed] : grabs_) {
            // Taking the combination over; ungrabbing it later must not end this one.
            if (grabbed.keycode == keycode && (grabbed.mask | ShiftMask) == mask) grabbed.withShift = false;
        }
        {
            ErrorTrap trap(display);
            for (const unsigned int locks : lockCombinations) {
                XGrabKey(display, keycode, mask | locks, DefaultRootWindow(display), False, GrabModeAsync,
                         GrabModeAsync);
            }
            if (trap.failed()) {
                // Some variants may have been granted before the refusal.
                for (const unsigned int locks : lockCombinations) {
                    XUngrabKey(display, keycode, mask | locks, DefaultRootWindow(display));
                }
                return GrabResult::alreadyUsed;
            }
        }
        Grab& grabbed = grabs_[id] = Grab{keycode, mask};
        if (shiftLocked_) grabShiftVariants(grabbed);
        return GrabResult::grabbed;
    }

    void ungrab(std::uint32_t id) override {
        auto found = grabs_.find(id);
        if (found == grabs_.end()) return;
        Display* display = display_.get();
        {
            ErrorTrap trap(display);
            for (const unsigned int locks : lockCombinations) {
                XUngrabKey(display, found->second.keycode, found->second.mask | locks, DefaultRootWindow(display));
            }
        }
        ungrabShiftVariants(found->second);
        grabs_.erase(found);
        // A shortcut whose Shift variants this one's combination stood in for.
        if (shiftLocked_) {
            for (auto& [other, grabbed] : grabs_) grabShiftVariants(grabbed);
        }
    }

    void ungrabAll() override {
        while (!grabs_.empty()) ungrab(grabs_.begin()->first);
    }

    void setRawEventsEnabled(bool enabled) override {
        if (!hasInput2_) return;
        Display* display = display_.get();
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        if (enabled) {
            XISetMask(bits, XI_RawKeyPress);
            XISetMask(bits, XI_RawKeyRelease);
        }
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        XSync(display, False);
    }

    int fileDescriptor() const override { return ConnectionNumber(display_.get()); }

    bool hasQueuedEvents() override { return XEventsQueued(display_.get(), QueuedAlready) > 0; }

    std::vector<GlobalKeyEvent> readEvents() override {
        Display* display = display_.get();
        std::vector<GlobalKeyEvent> events;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress || event.type == KeyRelease) {
                const bool pressed = event.type == KeyPress;
                const unsigned int state = event.xkey.state & (ControlMask | ShiftMask | Mod1Mask | Mod4Mask);
                for (auto& [id, grabbed] : grabs_) {
                    if (grabbed.keycode != static_cast<int>(event.xkey.keycode)) continue;
                    // With Shift locked the state carries Shift the user does not hold.
                    const bool shifted = !(grabbed.mask & ShiftMask) && state == (grabbed.mask | ShiftMask) &&
                                         (grabbed.withShift || (!pressed && grabbed.pressedWithShift));
                    if (grabbed.mask == state || shifted) {
                        if (pressed) grabbed.pressedWithShift = shifted;
                        events.push_back({GlobalKeyEvent::Kind::grabbed, id,
                                          static_cast<int>(event.xkey.keycode) - xKeycodeOffset,
                                          pressed});
                    }
                }
            } else if (xkbEvent_ && event.type == xkbEvent_) {
                const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
                if (xkb.any.xkb_type == XkbStateNotify) followShiftLock(xkb.state.locked_mods & ShiftMask);
            } else if (event.type == GenericEvent && event.xcookie.extension == input2Opcode_ &&
                       XGetEventData(display, &event.xcookie)) {
                const int type = event.xcookie.evtype;
                if (type == XI_RawKeyPress || type == XI_RawKeyRelease) {
                    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
                    events.push_back({GlobalKeyEvent::Kind::raw, 0, raw->detail - xKeycodeOffset,
                                      type == XI_RawKeyPress});
                }
                XFreeEventData(display, &event.xcookie);
            }
        }
        return events;
    }

    std::vector<int> keysDown() override {
        char keys[32] = {};
        XQueryKeymap(display_.get(), keys);
        std::vector<int> down;
        for (int keycode = 0; keycode < 256; ++keycode) {
            if (keys[keycode / 8] & (1 << (keycode % 8))) down.push_back(keycode - xKeycodeOffset);
        }
        return down;
    }

private:
    // Grabs the Shift variants of `grabbed` if it lacks Shift. One another
    // client holds (if only for a moment: asked again one by one) is left
    // to it; the others are kept.
    void grabShiftVariants(Grab& grabbed) {
        if (grabbed.mask & ShiftMask || grabbed.withShift) return;
        // Ours already as another shortcut's own combination.
        for (const auto& [id, other] : grabs_) {
            if (other.keycode == grabbed.keycode && other.mask == (grabbed.mask | ShiftMask)) return;
        }
        Display* display = display_.get();
        ErrorTrap trap(display);
        for (const unsigned int locks : lockCombinations) {
            XGrabKey(display, grabbed.keycode, grabbed.mask | ShiftMask | locks, DefaultRootWindow(display), False,
                     GrabModeAsync, GrabModeAsync);
        }
        grabbed.withShift = true;
        if (!trap.failed()) return;
        for (const unsigned int locks : lockCombinations) {
            trap.reset();
            XGrabKey(display, grabbed.keycode, grabbed.mask | ShiftMask | locks, DefaultRootWindow(display), False,
                     GrabModeAsync, GrabModeAsync);
            trap.failed();
        }
    }

    // The shortcut plus a held Shift stays other programs' while Shift is not locked.
    void ungrabShiftVariants(Grab& grabbed) {
        if (!grabbed.withShift) return;
        Display* display = display_.get();
        ErrorTrap trap(display);
        for (const unsigned int locks : lockCombinations) {
            XUngrabKey(display, grabbed.keycode, grabbed.mask | ShiftMask | locks, DefaultRootWindow(display));
        }
        trap.failed();
        grabbed.withShift = false;
    }

    void followShiftLock(bool locked) {
        if (locked == shiftLocked_) return;
        shiftLocked_ = locked;
        for (auto& [id, grabbed] : grabs_) {
            if (locked) {
                grabShiftVariants(grabbed);
            } else {
                ungrabShiftVariants(grabbed);
            }
        }
    }

    x11::DisplayPointer display_;
    int xkbEvent_ = 0;
    bool shiftLocked_ = false;
    bool hasInput2_ = false;
    int input2Opcode_ = 0;
    std::map<std::uint32_t, Grab> grabs_;
};

}  // namespace

std::unique_ptr<GlobalKeys> makeX11GlobalKeys(const std::string& display) {
    auto connection = x11::openDisplay(display);
    if (!connection) return nullptr;
    return std::make_unique<X11GlobalKeys>(std::move(connection));
}

}  // namespace platform::desktop
