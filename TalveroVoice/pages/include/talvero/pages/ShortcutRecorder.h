#pragma once
// The shortcut recorder's logic: records one action's global shortcut from
// the keys the user presses. While recording, every key event of the
// application is swallowed and the global shortcuts are off; one guard turns
// them back on on every way out (toggle, Escape, accepted key, Fn hold,
// cancel, destruction). Fn held alone for 0.32 s records plain Fn.
// Main thread only; the platform side comes in as hooks so tests drive it.

#include "talvero/KeyCombo.h"
#include "talvero/ShortcutAction.h"
#include "talvero/TimerScheduler.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace talvero::pages {

// Device-independent modifier flags of a recorder event (event-flag numbering).
inline constexpr std::uint64_t kRecorderFlagCapsLock = 0x10000;
inline constexpr std::uint64_t kRecorderFlagNumericPad = 0x200000;
inline constexpr std::uint64_t kRecorderFlagHelp = 0x400000;
inline constexpr std::uint64_t kRecorderFlagFunction = 0x800000;
inline constexpr std::uint64_t kRecorderDeviceIndependentMask = 0xFFFF0000;

// One key event as the recorder sees it: a key-down (key code in KeyCombo's
// numbering) or a change of the held modifiers.
struct RecorderKeyEvent {
    enum class Kind { keyDown, flagsChanged };
    Kind kind = Kind::keyDown;
    std::uint32_t keyCode = 0;
    std::uint64_t modifierFlags = 0;        // kEventFlag* and kRecorderFlag* bits
    std::optional<std::string> characters;  // what the key types without modifiers
};

// What the recorder needs from its surroundings; any hook may be empty.
struct RecorderHooks {
    std::function<void(bool)> setCapturing;    // the hot-key manager's capture flag
    std::function<bool()> installMonitor;      // start swallowing key events; false: none installed
    std::function<void()> removeMonitor;
    std::function<void()> beep;
    // Right Ctrl (the Fn key) can be part of a shortcut here; where the desktop
    // binds the keys (Wayland's portal) it cannot, and is not recorded.
    bool rightCtrlWatched = true;
};

// The Carbon bits of modifier flags: command, shift, option, control, plus
// the Fn flag; caps lock, numeric pad and help give nothing.
std::uint32_t recorderCarbonFlags(std::uint64_t modifierFlags);

class ShortcutRecorder {
public:
    static constexpr std::chrono::milliseconds fnHoldDelay{320};
    // Key codes of the modifier keys themselves (54 to 63): swallowed, nothing recorded.
    static bool isModifierKeyCode(std::uint32_t keyCode) { return keyCode >= 54 && keyCode <= 63; }

    ShortcutRecorder(ShortcutAction action, std::function<KeyCombo()> readCombo,
                     std::function<void(const KeyCombo&)> writeCombo, std::function<void()> onChanged,
                     RecorderHooks hooks, TimerScheduler& scheduler);
    ~ShortcutRecorder();
    ShortcutRecorder(const ShortcutRecorder&) = delete;
    ShortcutRecorder& operator=(const ShortcutRecorder&) = delete;

    ShortcutAction action() const { return action_; }
    bool isRecording() const { return recording_; }
    bool hasMonitor() const { return capture_ && capture_->hasMonitor(); }
    KeyCombo combo() const;

    // The field was pressed: starts recording, or ends it without a change.
    void toggleRecording();
    // The control left the screen: recording ends without a change.
    void cancel();
    // Handles an event while recording; true when it is swallowed (always,
    // while recording).
    bool handleEvent(const RecorderKeyEvent& event);
    // Writes the action's built-in default; recording is left as it is.
    void resetToDefault();
    bool canReset() const { return combo() != KeyCombo::defaultCombo(action_); }

    // Texts and state of the view.
    std::string fieldText() const;
    std::string helpText() const;
    // The combination needs its keys watched (an Fn or modifier-only one), which this desktop does not do.
    bool showsUnwatchedKeyWarning(bool keysWatched) const;

private:
    // Holds the capture: the flag set and the monitor installed from
    // construction to destruction.
    class CaptureGuard {
    public:
        explicit CaptureGuard(const RecorderHooks& hooks);
        ~CaptureGuard();
        CaptureGuard(const CaptureGuard&) = delete;
        CaptureGuard& operator=(const CaptureGuard&) = delete;
        bool hasMonitor() const { return monitor_; }

    private:
        const RecorderHooks& hooks_;
        bool monitor_ = false;
    };

    void stopMonitoring();
    void handleFlagsChanged(const RecorderKeyEvent& event);
    void recordFnAfterHold(std::uint64_t generation);
    void finish(const KeyCombo& combo);

    ShortcutAction action_;
    std::function<KeyCombo()> readCombo_;
    std::function<void(const KeyCombo&)> writeCombo_;
    std::function<void()> onChanged_;
    RecorderHooks hooks_;
    TimerScheduler& scheduler_;
    bool recording_ = false;
    std::unique_ptr<CaptureGuard> capture_;
    // Scheduled work is never cancelled: a pending Fn hold is abandoned by
    // moving the generation on; the token tells it the recorder is gone.
    std::uint64_t fnGeneration_ = 0;
    bool fnPending_ = false;
    std::shared_ptr<ShortcutRecorder*> alive_;
};

}  // namespace talvero::pages
