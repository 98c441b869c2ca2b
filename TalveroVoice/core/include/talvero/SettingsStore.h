#pragma once
// The one settings object of the application. Each property mirrors one
// user-defaults key: read at creation (a missing key answers with its
// registered default), written through at every assignment. Read and assign
// by property name: `settings.pushToTalk.get()`, `settings.pushToTalk.set(true)`,
// `settings.pushToTalk.observe(...)`.
//
// The three enumeration settings hold raw strings, stored unchanged; the
// readers cleanupMode(), appearance() and capsulePosition() give the type's
// first case for a string that names none. The two structured settings
// (shortcuts, customRules) are JSON data read all-or-nothing.
// Not thread-safe: main thread only (the backend itself is thread-safe).

#include "talvero/AppearanceMode.h"
#include "talvero/CapsulePosition.h"
#include "talvero/CleanupMode.h"
#include "talvero/CustomCleanupRules.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/KeyCombo.h"
#include "talvero/Setting.h"
#include "talvero/ShortcutAction.h"

#include <map>
#include <memory>
#include <string>

namespace talvero {

// Raw ShortcutAction name -> the combination the user chose for it.
using ShortcutTable = std::map<std::string, KeyCombo>;

class SettingsStore {
public:
    // The version the shortcut-defaults migration leaves in "shortcutDefaultsVersion".
    static constexpr int kShortcutDefaultsVersion = 2;

    // Registers the defaults of every plain key, loads every property, then
    // moves a never-changed dictation shortcut from Option-Space to Fn.
    // Cannot fail. Loading writes nothing; only the migration writes.
    explicit SettingsStore(std::shared_ptr<IniUserDefaults> defaults = IniUserDefaults::standard());
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The 41 registered keys with their defaults.
    static const std::map<std::string, IniUserDefaults::Value>& registeredDefaults();
    // Option-Space: what dictation used before Fn; the migration replaces it.
    static KeyCombo formerDictationCombo();

    const std::shared_ptr<IniUserDefaults>& defaults() const { return defaults_; }

private:
    std::shared_ptr<IniUserDefaults> defaults_;  // first: the settings read it

public:
    Setting<bool> pushToTalk;                // "pushToTalk", false
    Setting<bool> autoInsert;                // "autoInsert", true
    Setting<bool> pressEnterAfterInsertion;  // "pressEnter", false
    Setting<bool> clipboardOnly;             // "clipboardOnly", false
    Setting<bool> addSpaceAfterPaste;        // "addSpaceAfterPaste", false
    Setting<bool> historyEnabled;            // "historyEnabled", true
    Setting<int> retentionDays;              // "retentionDays", 0 (keep everything)
    Setting<bool> launchAtLogin;             // "launchAtLogin", false
    Setting<bool> showRecordingHUD;          // "showRecordingHUD", true
    Setting<bool> liveDictationPreview;      // "liveDictationPreview", true
    Setting<bool> hasCompletedOnboarding;    // "hasCompletedOnboarding", false
    Setting<bool> preloadModel;              // "preloadModel", true
    Setting<bool> showMenuBarIcon;           // "showMenuBarIcon", true
    Setting<std::string> defaultModelID;     // "defaultModelID", "parakeet-ultra"
    Setting<std::string> languageCode;       // "languageCode", "auto" (not held to LanguageOption::all)
    Setting<std::string> cleanupModeRaw;     // "cleanupMode", "verbatim"
    Setting<CustomCleanupRules> customRules;  // "customRules", JSON, not registered
    Setting<bool> companionEnabled;           // "companionEnabled", false
    Setting<std::string> appearanceRaw;       // "appearance", "system"
    Setting<std::string> microphoneUID;       // "microphoneUID", "" (none chosen)
    Setting<double> inputSensitivity;         // "inputSensitivity", 1.0
    Setting<bool> writeNumbersAsDigits;       // "writeNumbersAsDigits", false
    Setting<bool> learnFromCorrections;       // "learnFromCorrections", true
    Setting<bool> notifyWhenWordLearned;      // "notifyWhenWordLearned", true
    Setting<bool> unloadModelWhenIdle;        // "unloadModelWhenIdle", false
    Setting<int> idleUnloadMinutes;           // "idleUnloadMinutes", 10
    Setting<bool> dictationSounds;            // "dictationSounds", true
    Setting<bool> hapticFeedback;             // "hapticFeedback", true
    Setting<double> soundVolume;              // "soundVolume", 0.7
    Setting<std::string> startSound;          // "startSound", "Tink"
    Setting<std::string> finishSound;         // "finishSound", "Purr"
    Setting<std::string> cancelSound;         // "cancelSound", "Bottle"
    Setting<std::string> attentionSound;      // "attentionSound", "Basso"
    Setting<bool> tellWhenNoSpeech;           // "tellWhenNoSpeech", true
    Setting<std::string> capsulePositionRaw;  // "capsulePosition", "cursor"
    Setting<bool> showLiveCapsule;            // "showLiveCapsule", true
    Setting<bool> liveModeEnabled;            // "liveModeEnabled", false
    Setting<bool> liveInsert;                 // "liveInsert", true
    Setting<bool> liveSaveHistory;            // "liveSaveHistory", true
    Setting<bool> liveWakeWord;               // "liveWakeWord", false
    Setting<bool> livePauseDuringAudio;       // "livePauseDuringAudio", true
    Setting<bool> voiceCommandsEnabled;       // "voiceCommandsEnabled", true
    Setting<ShortcutTable> shortcuts;         // "shortcuts", JSON, not registered

    // The enumeration settings as their types; an unknown raw string gives
    // verbatim, system and cursor.
    CleanupMode cleanupMode() const;
    AppearanceMode appearance() const;
    CapsulePosition capsulePosition() const;

    // The entry stored under the action's raw name, else its built-in
    // combination. Observe `shortcuts` to hear of changes.
    KeyCombo keyCombo(ShortcutAction action) const;
    void setShortcuts(ShortcutTable table) { shortcuts.set(std::move(table)); }
    void setCustomRules(CustomCleanupRules rules) { customRules.set(rules); }
    // Write the current value as JSON data; when it cannot be encoded
    // (text that is not UTF-8) nothing is written.
    void saveShortcuts() const { shortcuts.save(); }
    void saveCustomRules() const { customRules.save(); }

private:
    void migrateShortcutDefaults();
};

}  // namespace talvero
