/*
 * Records a key combination for one shortcut action. toggleRecording opens the capture, and
 * handleEvent then takes the events until a combination is accepted or Esc cancels. A plain key
 * press is judged at once, while the function flag alone, which Right Ctrl sets, must be held
 * until a scheduled check. That check carries a generation number, and later events raise the
 * current one so that an outdated check does nothing. An accepted combination goes through finish,
 * which writes it, ends the capture and then tells the listener.
 */
#include "talvero/pages/ShortcutRecorder.h"

#include <utility>

namespace talvero::pages {

// Only these five flags are carried over; others, such as Caps Lock and the numeric pad, are
// dropped, so they do not become part of a shortcut.
std::uint32_t recorderCarbonFlags(std::uint64_t modifierFlags) {
    std::uint32_t carbon = 0;
    if (modifierFlags & kEventFlagCommand) carbon |= kCarbonCommand;
    if (modifierFlags & kEventFlagShift) carbon |= kCarbonShift;
    if (modifierFlags & kEventFlagOption) carbon |= kCarbonOption;
    if (modifierFlags & kEventFlagControl) carbon |= kCarbonControl;
    if (modifierFlags & kRecorderFlagFunction) carbon |= kCarbonFunctionFlag;
    return carbon;
}

ShortcutRecorder::CaptureGuard::CaptureGuard(const RecorderHooks& hooks) : hooks_(hooks) {
    if (hooks_.setCapturing) hooks_.setCapturing(true);
    if (hooks_.installMonitor) monitor_ = hooks_.installMonitor();
}

ShortcutRecorder::CaptureGuard::~CaptureGuard() {
    if (hooks_.setCapturing) hooks_.setCapturing(false);
    // The monitor is removed only if installing it succeeded, while capturing is switched off in
    // either case.
    if (monitor_ && hooks_.removeMonitor) hooks_.removeMonitor();
}

ShortcutRecorder::ShortcutRecorder(ShortcutAction action, std::function<KeyCombo()> readCombo,
                                   std::function<void(const KeyCombo&)> writeCombo, std::function<void()> onChanged,
                                   RecorderHooks hooks, TimerScheduler& scheduler)
    : action_(action),
      readCombo_(std::move(readCombo)),
      writeCombo_(std::move(writeCombo)),
      onChanged_(std::move(onChanged)),
      hooks_(std::move(hooks)),
      scheduler_(scheduler),
      alive_(std::make_shared<ShortcutRecorder*>(this)) {}

ShortcutRecorder::~ShortcutRecorder() { stopMonitoring(); }

KeyCombo ShortcutRecorder::combo() const { return readCombo_ ? readCombo_() : KeyCombo::defaultCombo(action_); }

void ShortcutRecorder::toggleRecording() {
    const bool wasRecording = recording_;
    // Done for both directions, so an earlier guard is gone and capturing is off before a new
    // guard switches it on.
    stopMonitoring();
    if (wasRecording) {
        recording_ = false;
        return;
    }
    recording_ = true;
    capture_ = std::make_unique<CaptureGuard>(hooks_);
}

void ShortcutRecorder::cancel() {
    stopMonitoring();
    recording_ = false;
}

void ShortcutRecorder::stopMonitoring() {
    // Makes a hold check already scheduled outdated, as the scheduler offers no way here to call
    // it back. Resetting capture_ below runs the guard's destructor, which ends the capturing.
    ++fnGeneration_;
    fnPending_ = false;
    capture_.reset();
}

// The result says whether the event was used up. During recording that holds for refused keys too,
// so they do not reach the rest of the window.
bool ShortcutRecorder::handleEvent(const RecorderKeyEvent& event) {
    if (!recording_) return false;
    if (event.kind == RecorderKeyEvent::Kind::flagsChanged) {
        handleFlagsChanged(event);
        return true;
    }
    // A key pressed while Right Ctrl is down makes a combination, so the pending hold no longer
    // counts.
    ++fnGeneration_;
    fnPending_ = false;
    constexpr std::uint32_t escapeKeyCode = 53;
    // Only a bare Esc cancels; with a modifier it goes on to the checks below like another key.
    if (event.keyCode == escapeKeyCode && (event.modifierFlags & kRecorderDeviceIndependentMask) == 0) {
        cancel();
        return true;
    }
    if (isModifierKeyCode(event.keyCode)) return true;
    const std::uint32_t carbon = recorderCarbonFlags(event.modifierFlags);
    const bool function = (event.modifierFlags & kRecorderFlagFunction) != 0;
    if (function && !hooks_.rightCtrlWatched) {
        if (hooks_.beep) hooks_.beep();
        return true;
    }
    const bool hasModifier = (carbon & (kCarbonCommand | kCarbonShift | kCarbonOption | kCarbonControl)) != 0;
    // A key needs a modifier unless it is a function key: "a" alone beeps and recording goes on,
    // while Shift with "a" or a bare F5 is accepted. The function flag is tested apart because it
    // is not in the mask above.
    if (!hasModifier && !function && !isFunctionKeyCode(event.keyCode)) {
        if (hooks_.beep) hooks_.beep();
        return true;
    }
    KeyCombo recorded;
    recorded.keyCode = event.keyCode;
    recorded.carbonModifiers = carbon;
    recorded.display = KeyCombo::displayString(event.keyCode, event.characters, carbon, function);
    recorded.usesFunction = function;
    recorded.modifierOnly = false;
    finish(recorded);
    return true;
}

void ShortcutRecorder::handleFlagsChanged(const RecorderKeyEvent& event) {
    // Each modifier change starts afresh. If Right Ctrl goes down at generation 5 and is released,
    // the count becomes 6, and the check that carries 5 records nothing.
    ++fnGeneration_;
    fnPending_ = false;
    if ((event.modifierFlags & kRecorderFlagFunction) == 0 || !hooks_.rightCtrlWatched) return;
    fnPending_ = true;
    const std::uint64_t generation = fnGeneration_;
    // The scheduler may fire after the recorder is destroyed. The weak pointer then fails to lock,
    // and the raw pointer inside is not touched.
    std::weak_ptr<ShortcutRecorder*> alive = alive_;
    scheduler_.after(fnHoldDelay, [alive, generation] {
        if (auto self = alive.lock()) (*self)->recordFnAfterHold(generation);
    });
}

void ShortcutRecorder::recordFnAfterHold(std::uint64_t generation) {
    if (generation != fnGeneration_ || !fnPending_ || !recording_) return;
    // The held key is stored as dictation's default combination, whichever action is being
    // recorded.
    finish(KeyCombo::defaultCombo(ShortcutAction::dictation));
}

void ShortcutRecorder::finish(const KeyCombo& combo) {
    if (writeCombo_) writeCombo_(combo);
    stopMonitoring();
    // Recording is over before the listener is told, so a fieldText it asks for shows the
    // combination and not the prompt.
    recording_ = false;
    if (onChanged_) onChanged_();
}

void ShortcutRecorder::resetToDefault() {
    if (writeCombo_) writeCombo_(KeyCombo::defaultCombo(action_));
    if (onChanged_) onChanged_();
}

std::string ShortcutRecorder::fieldText() const { return recording_ ? "Press keys\u2026" : combo().shownText(); }

std::string ShortcutRecorder::helpText() const {
    if (recording_) return "Press a key combination. Esc cancels.";
    if (!hooks_.rightCtrlWatched) return "Record a shortcut. F-keys and modifier combinations are supported.";
    return "Record a shortcut. Right Ctrl, F-keys and modifier combinations are supported.";
}

// Only shortcuts with the function key or with modifiers alone depend on the key watch; for others
// no warning is shown even when it is off.
bool ShortcutRecorder::showsUnwatchedKeyWarning(bool keysWatched) const {
    if (keysWatched) return false;
    const KeyCombo current = combo();
    return current.usesFunction || current.modifierOnly;
}

}  // namespace talvero::pages
