/*
 * Turns the wanted shortcut combinations into backend registrations, and the key events that come
 * back into onPress and onRelease calls. Ordinary combinations are hot keys known by a numeric id,
 * while Fn and modifier-only ones are matched here against monitored key events. Both routes share
 * the record of which actions are down, which swallows repeated presses and lets a release through
 * once. Where the backend reports no releases, a timer polls the keyboard for them. Registering
 * again keeps unchanged hot keys in place and carries held keys over.
 */
#include "talvero/HotkeyManager.h"

#include <algorithm>

namespace talvero {

namespace {

constexpr std::uint32_t escapeKeyCode = 53;
constexpr std::uint32_t spaceKeyCode = 49;
// The polling step: a release is noticed up to about 40 ms after the key goes up.
constexpr auto releaseWatchInterval = std::chrono::milliseconds(40);
// Carbon modifier bits the Fn monitors compare.
constexpr std::uint32_t monitoredModifierMask = kCarbonCommand | kCarbonShift | kCarbonOption | kCarbonControl;

// The same keys are the same shortcut, whichever display was stored with them
// (older versions wrote other texts).
bool sameKeys(const KeyCombo& a, const KeyCombo& b) {
    return a.keyCode == b.keyCode && a.carbonModifiers == b.carbonModifiers && a.usesFunction == b.usesFunction &&
           a.modifierOnly == b.modifierOnly;
}

// Dictation's hot key when its Fn shortcut cannot be watched: Alt-Space.
KeyCombo optionSpaceFallback() { return KeyCombo{spaceKeyCode, kCarbonOption, "Alt+Space", false, false}; }

}  // namespace

HotkeyManager::HotkeyManager(std::shared_ptr<HotkeyBackend> backend, std::shared_ptr<const KeyboardState> keyboard,
                             std::shared_ptr<TimerScheduler> scheduler)
    : backend_(std::move(backend)), keyboard_(std::move(keyboard)), scheduler_(std::move(scheduler)) {}

HotkeyManager::~HotkeyManager() { unregisterAll(); }

void HotkeyManager::registerAll(const std::map<ShortcutAction, KeyCombo>& combos) {
    // What the user holds now stays held across the new registration (the window
    // became active, a setting changed): its release still ends what its press began.
    std::map<ShortcutAction, KeyCombo> held;
    // Copied because the set is cleared further down. Fn-only actions are not in it: they share
    // the one flag fnIsDown_, so all of them count as held while it is set.
    std::set<ShortcutAction> down = actionsDown_;
    if (fnIsDown_) down.insert(fnOnlyActions_.begin(), fnOnlyActions_.end());
    for (const ShortcutAction action : down) {
        // Escape's cancel is not among them: it stays registered as it is.
        if (const auto combo = registeredCombos_.find(action); combo != registeredCombos_.end()) held[action] = combo->second;
    }
    lastErrors.clear();
    std::vector<std::pair<ShortcutAction, KeyCombo>> hotKeys;  // wanted, in order
    std::vector<ShortcutAction> fnOnly;
    std::map<ShortcutAction, KeyCombo> fnKeys;
    std::map<ShortcutAction, KeyCombo> watched;  // Fn combinations, through key monitoring
    // Combinations already claimed in this pass. The order of allShortcutActions decides who keeps
    // a duplicate: the earlier action gets it, the later one gets the error.
    std::vector<std::pair<KeyCombo, ShortcutAction>> seen;
    const auto holder = [&seen](const KeyCombo& combo) -> std::optional<ShortcutAction> {
        for (const auto& [taken, action] : seen) {
            if (sameKeys(taken, combo)) return action;
        }
        return std::nullopt;
    };
    // An empty problem text means the combination is left out without an error.
    const auto wantHotKey = [&](ShortcutAction action, const KeyCombo& combo) {
        if (const auto problem = hotKeyProblem(action, combo)) {
            if (!problem->empty()) lastErrors[action] = *problem;
            return;
        }
        hotKeys.emplace_back(action, combo);
    };
    for (const ShortcutAction action : allShortcutActions()) {
        const auto given = combos.find(action);
        const KeyCombo combo = given != combos.end() ? given->second : KeyCombo::defaultCombo(action);
        if (const auto earlier = holder(combo)) {
            lastErrors[action] = "Already assigned to " + std::string(title(*earlier)) + ".";
            continue;
        }
        // Claimed before it is checked, so a combination refused below still blocks a later action
        // that asks for the same keys.
        seen.emplace_back(combo, action);
        if (combo.usesFunction || combo.modifierOnly) {
            if (backend_->isTrusted()) {
                watched[action] = combo;
                if (combo.usesFunction && combo.modifierOnly) {
                    fnOnly.push_back(action);
                } else {
                    fnKeys[action] = combo;
                }
            } else {
                lastErrors[action] = backend_->unwatchedKeyMessage();
                const KeyCombo fallback = optionSpaceFallback();
                // The fallback is taken when no earlier action holds Alt+Space. Adding it to the
                // claimed list makes a later action that wants Alt+Space get the duplicate error.
                // The message set above stays even though dictation now has a working key.
                if (action == ShortcutAction::dictation && !holder(fallback)) {
                    wantHotKey(action, fallback);
                    seen.emplace_back(fallback, action);
                }
            }
            continue;
        }
        wantHotKey(action, combo);
    }

    // Only what changed is touched. Taking a grab or the key monitoring away
    // and back, even for a moment, loses a press the user makes meanwhile, and
    // this runs at moments of the desktop's choosing (the window became active).
    stopReleaseWatcher();
    fnIsDown_ = false;
    actionsDown_.clear();
    heldAtLoss_.clear();
    // Starts over with the monitored combinations alone; hot keys are added back below as they are
    // kept or registered.
    registeredCombos_ = std::move(watched);
    std::vector<bool> kept(hotKeys.size(), false);
    // Walks a copy, since the loop erases from hotKeyIDs_.
    for (const std::uint32_t id : std::vector<std::uint32_t>(hotKeyIDs_)) {
        const ShortcutAction action = actionsByID_.at(id);
        const KeyCombo& combo = combosByID_.at(id);
        std::size_t wanted = 0;
        // Looks for a wanted entry with this action and this combination that no other id has
        // taken. If it runs to the end, the registration is no longer wanted and is removed.
        while (wanted < hotKeys.size() &&
               (kept[wanted] || hotKeys[wanted].first != action || !(hotKeys[wanted].second == combo))) {
            ++wanted;
        }
        if (wanted < hotKeys.size()) {
            kept[wanted] = true;
            registeredCombos_[action] = combo;
            continue;
        }
        backend_->unregisterHotKey(id);
        std::erase(hotKeyIDs_, id);
        actionsByID_.erase(id);
        combosByID_.erase(id);
    }
    // New hot keys come after the removals. If two actions swap combinations, both old
    // registrations are gone before either combination is asked for again.
    for (std::size_t wanted = 0; wanted < hotKeys.size(); ++wanted) {
        if (!kept[wanted]) registerHotKey(hotKeys[wanted].first, hotKeys[wanted].second);
    }
    fnOnlyActions_ = std::move(fnOnly);
    fnKeyActions_ = std::move(fnKeys);
    const bool monitor = !fnOnlyActions_.empty() || !fnKeyActions_.empty();
    if (monitor != monitoring_) {
        backend_->setKeyMonitoring(monitor);
        monitoring_ = monitor;
    }
    backend_->commitHotKeys();
    // Needs the new tables complete, since it looks up each held action in them.
    keepHeld(held);
    handleDesktopBindingsChanged();
}

// Marks an action as down again when its keys are unchanged, without calling onPress a second
// time. The watcher stopped during registration is started anew where releases must be polled.
void HotkeyManager::keepHeld(const std::map<ShortcutAction, KeyCombo>& held) {
    for (const auto& [heldAction, combo] : held) {
        const ShortcutAction action = heldAction;  // a lambda below takes it
        const auto now = registeredCombos_.find(action);
        const bool same = now != registeredCombos_.end() && sameKeys(now->second, combo);
        const bool fnOnly = std::find(fnOnlyActions_.begin(), fnOnlyActions_.end(), action) != fnOnlyActions_.end();
        const auto id = std::find_if(actionsByID_.begin(), actionsByID_.end(),
                                     [action](const auto& entry) { return entry.second == action; });
        if (same && fnOnly) {
            fnIsDown_ = true;
        } else if (same && (fnKeyActions_.count(action) || id != actionsByID_.end())) {
            actionsDown_.insert(action);
            if (id != actionsByID_.end() && !backend_->reportsReleases()) startReleaseWatcher(action, combo);
        } else if (onRelease) {
            onRelease(action);  // no longer its shortcut: as if let go
        }
    }
}

// No value means the combination may be registered, an empty text means skip it silently, and any
// other text is the error to show.
std::optional<std::string> HotkeyManager::hotKeyProblem(ShortcutAction action, const KeyCombo& combo) {
    if (action == ShortcutAction::cancel && combo.keyCode == escapeKeyCode && combo.carbonModifiers == 0) {
        return std::string();  // Escape is registered only while recording
    }
    // A plain letter is refused because it has no modifier, while F5 alone passes.
    if (combo.modifiersWithoutFunction() == 0 && !isFunctionKeyCode(combo.keyCode)) {
        return "Add a modifier or use an F-key.";
    }
    // The modifiers must match exactly: Ctrl+Space is refused here, Ctrl+Shift+Space is not.
    if (combo.carbonModifiers == kCarbonControl && combo.keyCode == spaceKeyCode) {
        return "Ctrl+Space is reserved for input sources.";
    }
    if (combo.carbonModifiers == kCarbonCommand && combo.keyCode == spaceKeyCode) {
        return "Super+Space is reserved by the desktop.";
    }
    return std::nullopt;
}

void HotkeyManager::registerHotKey(ShortcutAction action, const KeyCombo& combo) {
    if (nextID_ == escapeHotKeyID) ++nextID_;  // Escape's own, whenever it comes up
    const std::uint32_t id = nextID_++;  // a refused attempt still uses up its id
    if (!backend_->registerHotKey(id, combo)) {
        lastErrors[action] = backend_->unavailableMessage().value_or("That combination is already used by another app.");
        return;
    }
    hotKeyIDs_.push_back(id);
    actionsByID_[id] = action;
    combosByID_[id] = combo;
    registeredCombos_[action] = combo;
}

// Calling this again while Escape is registered changes nothing. Its id goes into neither
// hotKeyIDs_ nor combosByID_, so registerAll leaves it alone and a press of it starts no release
// watcher.
bool HotkeyManager::registerEscape() {
    if (escapeRegistered_) return true;
    if (!backend_->registerHotKey(escapeHotKeyID, KeyCombo{escapeKeyCode, 0, "Esc", false, false})) return false;
    escapeRegistered_ = true;
    actionsByID_[escapeHotKeyID] = ShortcutAction::cancel;
    return true;
}

void HotkeyManager::unregisterEscape() {
    if (escapeRegistered_) {
        backend_->unregisterHotKey(escapeHotKeyID);
        escapeRegistered_ = false;
    }
    actionsByID_.erase(escapeHotKeyID);
    // A press of Escape may still be marked as down, as no watcher follows it. Left in place, the
    // mark would make handleHotKey swallow the next press.
    actionsDown_.erase(ShortcutAction::cancel);
    if (releaseAction_ == ShortcutAction::cancel) stopReleaseWatcher();
}

// Drops everything without calling onRelease, even for keys that are down. Escape has its own
// flag, so unregisterEscape still releases it after the id tables are emptied.
void HotkeyManager::unregisterAll() {
    for (const std::uint32_t id : hotKeyIDs_) backend_->unregisterHotKey(id);
    hotKeyIDs_.clear();
    actionsByID_.clear();
    combosByID_.clear();
    stopReleaseWatcher();
    unregisterEscape();
    if (monitoring_) {
        backend_->setKeyMonitoring(false);
        monitoring_ = false;
    }
    fnOnlyActions_.clear();
    fnKeyActions_.clear();
    registeredCombos_.clear();
    fnIsDown_ = false;
    actionsDown_.clear();
    heldAtLoss_.clear();
}

void HotkeyManager::handleHotKey(std::uint32_t id, bool pressed) {
    if (isCapturingShortcut) return;
    const auto found = actionsByID_.find(id);
    if (found == actionsByID_.end()) return;
    const ShortcutAction action = found->second;
    if (!pressed) {
        stopReleaseWatcher();
        reportRelease(action);
        return;
    }
    // This press replaces the one from before the loss. With both marks left, a second release
    // event would be reported too.
    heldAtLoss_.erase(action);
    // A press of an action already down, such as a key repeat, ends here.
    if (!actionsDown_.insert(action).second) return;
    if (onPress) onPress(action);
    if (backend_->reportsReleases()) return;
    // Looked up after onPress, which may have changed the registrations.
    if (const auto combo = combosByID_.find(id); combo != combosByID_.end()) startReleaseWatcher(action, combo->second);
}

void HotkeyManager::handleHotKeyRefused(std::uint32_t id, const std::string& message) {
    const auto found = actionsByID_.find(id);
    if (found == actionsByID_.end()) return;
    // Copied out, because erasing the entry below invalidates the iterator.
    const ShortcutAction action = found->second;
    backend_->unregisterHotKey(id);
    actionsByID_.erase(found);
    combosByID_.erase(id);
    std::erase(hotKeyIDs_, id);
    if (releaseAction_ == action) stopReleaseWatcher();
    // Lets a later registerEscape ask the backend again.
    if (id == escapeHotKeyID) escapeRegistered_ = false;
    // If the refused key was down, what its press began is ended now.
    reportRelease(action);
    lastErrors[action] = message;
    handleDesktopBindingsChanged();
    if (onErrorsChanged) onErrorsChanged();
}

void HotkeyManager::handleShortcutsLost() {
    // Nothing tells whether the user let go meanwhile: a key down stays
    // down until a release of it, and a press of it counts anew.
    heldAtLoss_.merge(actionsDown_);
    // The merge leaves behind actions that were already in heldAtLoss_, so the set still has to be
    // emptied.
    actionsDown_.clear();
    if (onShortcutsLost) onShortcutsLost();
}

void HotkeyManager::handleDesktopBindingsChanged() {
    std::map<ShortcutAction, DesktopBinding> bindings;
    if (backend_->desktopBindsKeys()) {
        // Escape is not in hotKeyIDs_ and so gets no entry. When the desktop does not bind keys,
        // the published map is empty.
        for (const std::uint32_t id : hotKeyIDs_) bindings[actionsByID_.at(id)] = backend_->desktopBinding(id);
    }
    desktopBindings.set(std::move(bindings));
}

void HotkeyManager::handleFunctionKeyState(bool down) {
    // Only a change of state passes, so repeated reports of the same state call nothing.
    if (isCapturingShortcut || down == fnIsDown_) return;
    fnIsDown_ = down;
    const auto actions = fnOnlyActions_;  // a callback may re-register
    for (const ShortcutAction action : actions) {
        const auto& callback = down ? onPress : onRelease;
        if (callback) callback(action);
    }
}

void HotkeyManager::handleFunctionKeyEvent(std::uint32_t keyCode, std::uint32_t carbonModifiers, bool down,
                                           bool isRepeat) {
    if (isCapturingShortcut) return;
    // Both sides are cut to the same four modifier bits and must then be equal: a shortcut with
    // Shift does not match when Ctrl is down as well.
    const std::uint32_t modifiers = carbonModifiers & monitoredModifierMask;
    const auto entries = fnKeyActions_;
    for (const auto& [action, combo] : entries) {
        if (combo.keyCode != keyCode || (combo.modifiersWithoutFunction() & monitoredModifierMask) != modifiers) {
            continue;
        }
        if (down) {
            if (isRepeat || actionsDown_.count(action)) return;
            actionsDown_.insert(action);
            if (onPress) onPress(action);
        } else {
            if (!actionsDown_.count(action)) return;
            reportRelease(action);
        }
    }
}

void HotkeyManager::startReleaseWatcher(ShortcutAction action, const KeyCombo& combo) {
    // Cancels the earlier timer before its handle is overwritten below.
    stopReleaseWatcher();
    releaseAction_ = action;
    releaseCombo_ = combo;
    releaseTimer_ = scheduler_->repeat(releaseWatchInterval, [this] { releaseWatcherTick(); });
}

void HotkeyManager::stopReleaseWatcher() {
    if (releaseTimer_) scheduler_->cancel(*releaseTimer_);
    releaseTimer_.reset();
    releaseAction_.reset();
    releaseCombo_.reset();
}

void HotkeyManager::releaseWatcherTick() {
    if (!releaseAction_ || !releaseCombo_) {
        stopReleaseWatcher();
        return;
    }
    if (KeyCombo::isHeldDown(releaseCombo_->keyCode, releaseCombo_->carbonModifiers, *keyboard_)) return;
    // Taken out first because stopping the watcher resets releaseAction_. The timer is gone before
    // the callback runs, so a watcher started from there is left alone.
    const ShortcutAction action = *releaseAction_;
    stopReleaseWatcher();
    reportRelease(action);
}

// Reports a release once, for an action marked as down now or when the shortcuts were lost. A
// release with no such mark is dropped, so the polled and the reported route cannot both end the
// same press.
void HotkeyManager::reportRelease(ShortcutAction action) {
    if (actionsDown_.erase(action) == 0 && heldAtLoss_.erase(action) == 0) return;
    if (onRelease) onRelease(action);
}

}  // namespace talvero
