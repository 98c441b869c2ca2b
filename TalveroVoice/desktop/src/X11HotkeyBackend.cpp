#include "talvero/desktop/X11HotkeyBackend.h"

#include "platform/desktop/GlobalKeys.h"
#include "platform/desktop/VirtualKeyCodes.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QSocketNotifier>

#include <algorithm>
#include <utility>

namespace talvero::desktop {

namespace {

using platform::desktop::rightControlEvdevCode;

// evdev codes of the modifier keys. Right Ctrl is the Fn key, not Control.
constexpr int evdevLeftControl = 29;
constexpr int evdevLeftShift = 42;
constexpr int evdevRightShift = 54;
constexpr int evdevLeftAlt = 56;
constexpr int evdevRightAlt = 100;
constexpr int evdevLeftMeta = 125;
constexpr int evdevRightMeta = 126;

// An announced key event whose raw event has not come by then never will.
constexpr auto ownEventLifetime = std::chrono::seconds(3);

bool holdsAny(const std::set<int>& keys, std::initializer_list<int> wanted) {
    return std::any_of(wanted.begin(), wanted.end(), [&keys](int key) { return keys.count(key) > 0; });
}

}  // namespace

X11HotkeyBackend::X11HotkeyBackend(std::unique_ptr<platform::desktop::GlobalKeys> keys,
                                   std::function<bool()> trusted, QObject* parent)
    : QObject(parent), keys_(std::move(keys)), trusted_(std::move(trusted)) {
    if (!keys_) return;
    notifier_ = new QSocketNotifier(keys_->fileDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { dispatchPending(); });
    // A request that waits for a reply (a grab, a sync, a key-state query) reads
    // the events before it into the connection's own queue, where the notifier
    // cannot see them: a key pressed then would wait for the next X event. Look
    // there whenever the loop is about to sleep, and read them on its next turn.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (keys_->hasQueuedEvents()) {
                QMetaObject::invokeMethod(this, &X11HotkeyBackend::dispatchPending, Qt::QueuedConnection);
            }
        });
    }
}

X11HotkeyBackend::~X11HotkeyBackend() {
    if (keys_) keys_->ungrabAll();
}

bool X11HotkeyBackend::registerHotKey(std::uint32_t id, const KeyCombo& combo) {
    if (!keys_ || combo.keyCode > 0xFFFF) return false;
    const auto evdev = platform::desktop::evdevCodeForVirtualKey(static_cast<std::uint16_t>(combo.keyCode));
    if (!evdev) return false;
    const std::uint32_t bits = combo.modifiersWithoutFunction();
    platform::desktop::GrabModifiers modifiers;
    modifiers.super = (bits & kCarbonCommand) != 0;
    modifiers.shift = (bits & kCarbonShift) != 0;
    modifiers.alt = (bits & kCarbonOption) != 0;
    modifiers.control = (bits & kCarbonControl) != 0;
    return keys_->grab(id, *evdev, modifiers) == platform::desktop::GrabResult::grabbed;
}

void X11HotkeyBackend::unregisterHotKey(std::uint32_t id) {
    if (keys_) keys_->ungrab(id);
}

void X11HotkeyBackend::setKeyMonitoring(bool enabled) {
    // Off and on again would lose a press made in between, and forget what is held.
    if (!keys_ || enabled == monitoring_) return;
    {
        const std::lock_guard lock(ownEventsMutex_);
        ownEvents_.clear();
    }
    rawHeld_.clear();
    if (!enabled) {
        keys_->setRawEventsEnabled(false);
        monitoring_ = false;
        return;
    }
    monitoring_ = true;
    // Raw events first, then the keys held (Right Ctrl may be down as
    // monitoring starts): a key pressed between the two is held and
    // reported, never neither. Their releases come as raw events.
    keys_->setRawEventsEnabled(true);
    rawHeld_ = keysDownNow();
}

void X11HotkeyBackend::expectOwnKeyEvent(int evdevCode, bool pressed) {
    if (!monitoring_) return;  // no raw event will come
    const std::lock_guard lock(ownEventsMutex_);
    ownEvents_.push_back({evdevCode, pressed, std::chrono::steady_clock::now()});
}

bool X11HotkeyBackend::isTrusted() { return keys_ && trusted_ && trusted_(); }

std::set<int> X11HotkeyBackend::keysDownNow() const {
    if (!keys_) return {};
    const auto down = keys_->keysDown();
    return {down.begin(), down.end()};
}

std::uint64_t X11HotkeyBackend::modifierFlags() const {
    const auto down = keysDownNow();
    std::uint64_t flags = 0;
    if (holdsAny(down, {evdevLeftShift, evdevRightShift})) flags |= kEventFlagShift;
    if (holdsAny(down, {evdevLeftControl})) flags |= kEventFlagControl;
    if (holdsAny(down, {evdevLeftAlt, evdevRightAlt})) flags |= kEventFlagOption;
    if (holdsAny(down, {evdevLeftMeta, evdevRightMeta})) flags |= kEventFlagCommand;
    return flags;
}

bool X11HotkeyBackend::isKeyDown(std::uint16_t keyCode) const {
    const auto evdev = platform::desktop::evdevCodeForVirtualKey(keyCode);
    return evdev && keysDownNow().count(*evdev) > 0;
}

std::uint32_t X11HotkeyBackend::heldCarbonModifiers() const {
    std::uint32_t bits = 0;
    if (holdsAny(rawHeld_, {evdevLeftMeta, evdevRightMeta})) bits |= kCarbonCommand;
    if (holdsAny(rawHeld_, {evdevLeftShift, evdevRightShift})) bits |= kCarbonShift;
    if (holdsAny(rawHeld_, {evdevLeftAlt, evdevRightAlt})) bits |= kCarbonOption;
    if (holdsAny(rawHeld_, {evdevLeftControl})) bits |= kCarbonControl;
    return bits;
}

void X11HotkeyBackend::handleRaw(int evdevCode, bool pressed) {
    {
        const std::lock_guard lock(ownEventsMutex_);
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(ownEvents_, [now](const OwnKeyEvent& own) { return now - own.sent > ownEventLifetime; });
        const auto own = std::find_if(ownEvents_.begin(), ownEvents_.end(), [&](const OwnKeyEvent& event) {
            return event.evdevCode == evdevCode && event.pressed == pressed;
        });
        if (own != ownEvents_.end()) {
            ownEvents_.erase(own);
            return;
        }
    }
    const bool wasHeld = rawHeld_.count(evdevCode) > 0;
    if (pressed) {
        rawHeld_.insert(evdevCode);
    } else {
        rawHeld_.erase(evdevCode);
    }
    if (!receiver_) return;
    if (evdevCode == rightControlEvdevCode) {
        receiver_->handleFunctionKeyState(pressed);
        return;
    }
    if (!rawHeld_.count(rightControlEvdevCode)) return;
    const auto keyCode = platform::desktop::virtualKeyForEvdevCode(evdevCode);
    if (!keyCode) return;
    receiver_->handleFunctionKeyEvent(*keyCode, heldCarbonModifiers(), pressed, pressed && wasHeld);
}

void X11HotkeyBackend::dispatchPending() {
    if (!keys_) return;
    for (const auto& event : keys_->readEvents()) {
        if (event.kind == platform::desktop::GlobalKeyEvent::Kind::raw) {
            handleRaw(event.evdevCode, event.pressed);
        } else if (receiver_) {
            receiver_->handleHotKey(event.id, event.pressed);
        }
    }
}

}  // namespace talvero::desktop
