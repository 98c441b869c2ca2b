/*
 * Turns native key input into the events ShortcutRecorder reads, with virtual key codes and event
 * flags. Left Ctrl becomes the control flag and Right Ctrl the function flag. Qt's modifiers do
 * not tell the two apart, so their state is kept between calls, and translate must see both the
 * presses and the releases of these keys. Modifier keys give an event on press and on release,
 * other keys on press only.
 */
#include "talvero/pages/RecorderKeyTranslator.h"

#include "platform/desktop/VirtualKeyCodes.h"

#include <QtCore/qnamespace.h>

#include <cctype>

namespace talvero::pages {

namespace {

constexpr int kLeftControlEvdevCode = 29;
// Native codes lie 8 above the evdev ones: native 37 is evdev 29, Left Ctrl.
constexpr std::uint32_t kNativeScanCodeOffset = 8;
constexpr std::uint32_t kNativeLockMask = 0x2;

// The event flag a modifier key (virtual key codes 54 to 63) stands for.
std::uint64_t recorderModifierKeyFlag(std::uint16_t virtualKey) {
    switch (virtualKey) {
        case 54:
        case 55: return kEventFlagCommand;
        case 56:
        case 60: return kEventFlagShift;
        case 58:
        case 61: return kEventFlagOption;
        case 59: return kEventFlagControl;
        case 62:
        case 63: return kRecorderFlagFunction;
        case 57: return kRecorderFlagCapsLock;
        default: return 0;
    }
}

}  // namespace

std::optional<RecorderKeyEvent> RecorderKeyTranslator::translate(const NativeKeyInput& input) {
    // The subtraction is unsigned, so a smaller code would wrap round to a huge one.
    if (input.nativeScanCode < kNativeScanCodeOffset) return std::nullopt;
    const int evdev = static_cast<int>(input.nativeScanCode - kNativeScanCodeOffset);
    // Both Ctrl states are noted before the returns below, so an input that yields no event still
    // updates them.
    if (evdev == kLeftControlEvdevCode) leftControlDown_ = input.press;
    if (evdev == platform::desktop::rightControlEvdevCode) rightControlDown_ = input.press;
    const auto virtualKey = platform::desktop::virtualKeyForEvdevCode(evdev);
    if (!virtualKey) return std::nullopt;
    const bool modifierKey = ShortcutRecorder::isModifierKeyCode(*virtualKey);
    if (!modifierKey && !input.press) return std::nullopt;
    // A repeated flagsChanged event would restart the recorder's hold timer each time, and a held
    // Right Ctrl would never be recorded.
    if (modifierKey && input.autoRepeat) return std::nullopt;

    const auto qtModifiers = Qt::KeyboardModifiers::fromInt(static_cast<int>(input.qtModifiers));
    std::uint64_t flags = 0;
    if (qtModifiers & Qt::ShiftModifier) flags |= kEventFlagShift;
    if (qtModifiers & Qt::AltModifier) flags |= kEventFlagOption;
    if (qtModifiers & Qt::MetaModifier) flags |= kEventFlagCommand;
    // Ctrl in Qt's modifiers is Left Ctrl unless only Right Ctrl is known to
    // be down, or this is Right Ctrl's own event.
    const bool rightControlEvent = evdev == platform::desktop::rightControlEvdevCode;
    if (leftControlDown_ || ((qtModifiers & Qt::ControlModifier) && !rightControlDown_ && !rightControlEvent)) {
        flags |= kEventFlagControl;
    }
    if (rightControlDown_) flags |= kRecorderFlagFunction;
    if (input.nativeModifiers & kNativeLockMask) flags |= kRecorderFlagCapsLock;
    if (qtModifiers & Qt::KeypadModifier) flags |= kRecorderFlagNumericPad;

    RecorderKeyEvent event;
    event.keyCode = *virtualKey;
    if (modifierKey) {
        // The modifier state after this key, whatever the window system reported.
        const std::uint64_t own = recorderModifierKeyFlag(*virtualKey);
        if (own == kEventFlagControl) {
            // Control follows the tracked left key and not Qt's combined Ctrl bit, which Right
            // Ctrl can set too.
            flags = leftControlDown_ ? (flags | own) : (flags & ~own);
        } else if (own != kRecorderFlagCapsLock) {
            // A window system may report the state before the key took effect: on a Shift press
            // without the Shift bit, the bit is added here. Caps Lock is left out because it
            // toggles, so its flag keeps following the lock mask.
            flags = input.press ? (flags | own) : (flags & ~own);
        }
        event.kind = RecorderKeyEvent::Kind::flagsChanged;
        event.modifierFlags = flags;
        return event;
    }
    event.kind = RecorderKeyEvent::Kind::keyDown;
    event.modifierFlags = flags;
    // Printable keys report their unshifted Latin character as the key.
    if (input.qtKey > 0x20 && input.qtKey < 0x7F) {
        // The range check leaves only printable ASCII, which tolower can take: key 0x41 gives "a".
        // Space and keys beyond ASCII leave characters empty.
        event.characters = std::string(1, static_cast<char>(std::tolower(input.qtKey)));
    }
    return event;
}

}  // namespace talvero::pages
