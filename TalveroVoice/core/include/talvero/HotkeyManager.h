#pragma once
// Turns the user's shortcut configuration into system-wide key handling and
// reports a press and a release per shortcut. Ordinary combinations are
// registered with the desktop as hot keys; combinations with Fn (the Right
// Ctrl key here) are watched through key monitoring, which needs the
// permission to read and send keys. While a recording runs, Escape is an extra
// hot key for cancel. For hot keys a 40 ms watcher also reports the release
// once the combination is let go, whether or not a release event comes.
//
// Main thread only: the desktop backend delivers its events there.

#include "platform/observe/Observable.h"
#include "talvero/KeyCombo.h"
#include "talvero/ShortcutAction.h"
#include "talvero/TimerScheduler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace talvero {

// The desktop's answer for one shortcut where the desktop binds the keys
// itself (Wayland's portal).
struct DesktopBinding {
    bool answered = false;  // false: no answer yet (the desktop's dialog may be open)
    std::string keys;       // the keys it bound, in its own words ("Ctrl+Shift+F9"); empty: none yet
    friend bool operator==(const DesktopBinding&, const DesktopBinding&) = default;
};

// The desktop's side: hot keys and key monitoring.
class HotkeyBackend {
public:
    virtual ~HotkeyBackend() = default;
    // True once the combination is registered for `id`; false when the
    // desktop refuses it (another application holds it).
    virtual bool registerHotKey(std::uint32_t id, const KeyCombo& combo) = 0;
    virtual void unregisterHotKey(std::uint32_t id) = 0;
    // Key monitoring for Fn combinations on or off.
    virtual void setKeyMonitoring(bool enabled) = 0;
    // Whether this process may read and send keys system-wide.
    virtual bool isTrusted() = 0;
    // Why an Fn or modifier-only combination gets no key monitoring while
    // isTrusted() is false, in this desktop's words.
    static constexpr const char* unwatchedKeyText = "Right Ctrl alone cannot be a shortcut on this desktop.";
    virtual std::string unwatchedKeyMessage() const { return unwatchedKeyText; }
    // True when the desktop reports every release itself, so no watcher polls
    // the keyboard.
    virtual bool reportsReleases() { return false; }
    // Why no hot key can be registered on this desktop at all, shown in place
    // of "already used"; nothing while hot keys work.
    virtual std::optional<std::string> unavailableMessage() { return std::nullopt; }
    // Called at the end of registerAll: a desktop that binds all shortcuts as
    // one set does it now, and may refuse some later (handleHotKeyRefused).
    virtual void commitHotKeys() {}
    // True where the desktop binds the keys and the user assigns them in its
    // settings: a registered combination is only what is asked for.
    virtual bool desktopBindsKeys() const { return false; }
    // Where desktopBindsKeys: the desktop's answer for hot key `id` so far.
    virtual DesktopBinding desktopBinding(std::uint32_t /*id*/) const { return {}; }
    // Where desktopBindsKeys: where the user assigns the keys ("KDE's
    // Shortcuts settings, under …"), to follow "assign one in".
    virtual std::string keyAssignmentPlace() const { return {}; }
};

class HotkeyManager {
public:
    // Escape's hot key id while a recording runs.
    static constexpr std::uint32_t escapeHotKeyID = 9001;

    HotkeyManager(std::shared_ptr<HotkeyBackend> backend, std::shared_ptr<const KeyboardState> keyboard,
                  std::shared_ptr<TimerScheduler> scheduler);
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    std::function<void(ShortcutAction)> onPress;
    std::function<void(ShortcutAction)> onRelease;
    // The problem found for each action by the last registerAll.
    std::map<ShortcutAction, std::string> lastErrors;
    // While true every hot-key and monitor event is ignored (the shortcut recorder).
    bool isCapturingShortcut = false;
    // Called when lastErrors changes after registerAll has returned (a desktop
    // that answers later refused a combination).
    std::function<void()> onErrorsChanged;
    // Called when the desktop lost its shortcuts for a while (its portal or
    // the portal's backend restarted): a press in that while went unheard.
    std::function<void()> onShortcutsLost;
    // Where the desktop binds the keys itself: its answer for each action
    // registered with it, read again after registerAll and whenever the
    // desktop answers or the user assigns keys there. Empty elsewhere.
    platform::Observable<std::map<ShortcutAction, DesktopBinding>> desktopBindings;
    bool desktopBindsKeys() const { return backend_->desktopBindsKeys(); }
    // Why this desktop has no global shortcuts at all; nothing where it has.
    std::optional<std::string> unavailableMessage() const { return backend_->unavailableMessage(); }
    // Why an Fn or modifier-only combination is not watched here.
    std::string unwatchedKeyMessage() const { return backend_->unwatchedKeyMessage(); }
    std::string keyAssignmentPlace() const { return backend_->keyAssignmentPlace(); }

    // Replaces every registration; an action missing from the map gets its
    // built-in default. What stays the same is left as it is with the desktop
    // (its id, its grab, the key monitoring), so no press is lost while this
    // runs; what changed is registered under new ids. A shortcut held meanwhile stays held when its keys are
    // still its shortcut (its release is reported as usual) and is reported
    // released when they are not; Escape stays registered while it was.
    void registerAll(const std::map<ShortcutAction, KeyCombo>& combos);
    // Escape (no modifiers) as cancel; true when registered (also when it was).
    bool registerEscape();
    void unregisterEscape();
    void unregisterAll();

    // ---- events from the backend ----------------------------------------
    void handleHotKey(std::uint32_t id, bool pressed);
    // The desktop refused hot key `id` after accepting it for now: it is no
    // longer registered and its action gets `message`.
    void handleHotKeyRefused(std::uint32_t id, const std::string& message);
    // The desktop answered a binding, or the user changed a key in its settings.
    void handleDesktopBindingsChanged();
    // The desktop's shortcuts went away and are asked for again. A key down
    // then is taken as still held: its release is reported when the desktop
    // reports it (no press of it first needed), and a press of it is a press.
    void handleShortcutsLost();
    // Key monitoring: the Fn key went down or up.
    void handleFunctionKeyState(bool down);
    // Key monitoring: a key went down or up while Fn is held; `carbonModifiers`
    // are the other modifiers held (kCarbon* bits).
    void handleFunctionKeyEvent(std::uint32_t keyCode, std::uint32_t carbonModifiers, bool down, bool isRepeat);

    // For tests and diagnostics.
    const std::vector<ShortcutAction>& functionOnlyActions() const { return fnOnlyActions_; }
    const std::map<ShortcutAction, KeyCombo>& functionKeyActions() const { return fnKeyActions_; }
    std::map<std::uint32_t, ShortcutAction> registeredHotKeys() const { return actionsByID_; }

private:
    // Why `combo` cannot be `action`'s hot key, before the desktop is asked;
    // empty text: it is not registered and that is no fault.
    static std::optional<std::string> hotKeyProblem(ShortcutAction action, const KeyCombo& combo);
    // Asks the desktop for `combo` under a new id.
    void registerHotKey(ShortcutAction action, const KeyCombo& combo);
    void startReleaseWatcher(ShortcutAction action, const KeyCombo& combo);
    void stopReleaseWatcher();
    void releaseWatcherTick();
    void reportRelease(ShortcutAction action);
    // After a new registration: the shortcuts `held` before it (as they were pressed).
    void keepHeld(const std::map<ShortcutAction, KeyCombo>& held);

    std::shared_ptr<HotkeyBackend> backend_;
    std::shared_ptr<const KeyboardState> keyboard_;
    std::shared_ptr<TimerScheduler> scheduler_;

    std::vector<std::uint32_t> hotKeyIDs_;
    std::map<std::uint32_t, ShortcutAction> actionsByID_;
    std::map<std::uint32_t, KeyCombo> combosByID_;
    std::map<ShortcutAction, KeyCombo> registeredCombos_;  // hot keys and watched combinations
    std::uint32_t nextID_ = 1;
    bool monitoring_ = false;
    std::vector<ShortcutAction> fnOnlyActions_;
    std::map<ShortcutAction, KeyCombo> fnKeyActions_;
    bool fnIsDown_ = false;
    std::set<ShortcutAction> actionsDown_;
    std::set<ShortcutAction> heldAtLoss_;  // down when the desktop's shortcuts went away
    std::optional<TimerScheduler::TimerID> releaseTimer_;
    std::optional<ShortcutAction> releaseAction_;
    std::optional<KeyCombo> releaseCombo_;
    bool escapeRegistered_ = false;
};

}  // namespace talvero
