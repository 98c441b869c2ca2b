/*
 * Builds typed settings on top of one shared IniUserDefaults. The registered defaults go in first;
 * then each setting is read once, through a helper for its type, and given a callback that writes
 * a new value back under the same key. The custom rules and the shortcut table are kept as JSON
 * data, the rest as plain values. Construction ends with a migration of the dictation shortcut, so
 * the accessors below see a table that is already up to date. Those accessors turn stored text
 * into enum cases or key combos and fall back to a default when the text or entry is unknown.
 */
#include "talvero/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>
#include <utility>

namespace talvero {
namespace {

using DefaultsPtr = std::shared_ptr<IniUserDefaults>;

// Throws std::out_of_range for a key that has no row in the table. The double and string helpers
// call this even when a value is stored, because the argument of value_or is evaluated first, so
// each of their keys needs a row of the matching type.
const IniUserDefaults::Value& registeredDefault(const std::string& key) {
    return SettingsStore::registeredDefaults().at(key);
}

DefaultsPtr withRegisteredDefaults(DefaultsPtr defaults) {
    // A null pointer selects the shared standard store. Registration has to come before the first
    // read, since the settings take their starting values from it.
    if (!defaults) defaults = IniUserDefaults::standard();
    defaults->registerDefaults(SettingsStore::registeredDefaults());
    return defaults;
}

// Each setting type: its read at creation and its write.
Setting<bool> boolSetting(const DefaultsPtr& defaults, const std::string& key) {
    // The callback keeps its own shared_ptr, so the defaults live at least as long as a setting
    // that may still write to them. The other helpers do the same.
    return Setting<bool>(key, defaults->boolValue(key).value_or(false),
                         [defaults](const std::string& name, const bool& value) { defaults->setBool(name, value); });
}

Setting<int> intSetting(const DefaultsPtr& defaults, const std::string& key) {
    const auto stored = defaults->integerValue(key);
    // A stored number outside the range of int is not truncated but replaced by 0: with a 32-bit
    // int, 3000000000 is above 2147483647 and gives 0.
    const bool fits = stored && *stored >= std::numeric_limits<int>::min() && *stored <= std::numeric_limits<int>::max();
    return Setting<int>(key, fits ? static_cast<int>(*stored) : 0,
                        [defaults](const std::string& name, const int& value) { defaults->setInteger(name, value); });
}

Setting<double> doubleSetting(const DefaultsPtr& defaults, const std::string& key) {
    return Setting<double>(
        key, defaults->numberValue(key).value_or(std::get<double>(registeredDefault(key))),
        [defaults](const std::string& name, const double& value) { defaults->setDouble(name, value); });
}

Setting<std::string> stringSetting(const DefaultsPtr& defaults, const std::string& key) {
    return Setting<std::string>(
        key, defaults->stringValue(key).value_or(std::get<std::string>(registeredDefault(key))),
        [defaults](const std::string& name, const std::string& value) { defaults->setString(name, value); });
}

// JSON data, decoded all-or-nothing: anything unreadable gives nothing.
template <typename T>
std::optional<T> decodeSettingJSON(const std::optional<std::string>& data) {
    if (!data) return std::nullopt;
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value instead of a throw.
    const auto json = nlohmann::json::parse(*data, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    try {
        // Well-formed JSON of the wrong shape still throws here, from the library or from the
        // conversion of T itself, hence the broad catch.
        return json.get<T>();
    } catch (const std::exception&) {  // DecodingError, or a JSON type error
        return std::nullopt;
    }
}

// Text that is not UTF-8 cannot be encoded: then nothing is written.
template <typename T>
void writeSettingJSON(IniUserDefaults& defaults, const std::string& key, const T& value) {
    std::string data;
    try {
        // The text is completed before the store is touched, so a failed encoding leaves the
        // earlier entry as it was.
        data = nlohmann::json(value).dump();
    } catch (const nlohmann::json::exception&) {
        return;
    }
    defaults.setData(key, data);
}

template <typename T>
Setting<T> jsonSetting(const DefaultsPtr& defaults, const std::string& key, T fallback) {
    // A missing entry and an undecodable one look the same here: both start from the whole
    // fallback, with no partial merge of what could be read.
    return Setting<T>(key, decodeSettingJSON<T>(defaults->dataValue(key)).value_or(std::move(fallback)),
                      [defaults](const std::string& name, const T& value) { writeSettingJSON(*defaults, name, value); });
}

// Has no setting object and no registered default; the migration reads and writes it directly, and
// its absence counts as version 0.
const std::string kShortcutVersionKey = "shortcutDefaultsVersion";

}  // namespace

// The keys must match those used in the constructor, and some differ from the member's name:
// pressEnterAfterInsertion is stored under "pressEnter". The C++ type of each value matters as
// well: inputSensitivity has to be 1.0, a double, because doubleSetting takes it out with
// std::get<double>. The two JSON settings have no row here; their fallbacks are given in the
// constructor.
const std::map<std::string, IniUserDefaults::Value>& SettingsStore::registeredDefaults() {
    using V = IniUserDefaults::Value;
    // Built on the first call and shared afterwards, so the references handed out stay valid.
    static const std::map<std::string, V> values{
        {"pushToTalk", V(false)},
        {"autoInsert", V(true)},
        {"pressEnter", V(false)},
        {"clipboardOnly", V(false)},
        {"addSpaceAfterPaste", V(false)},
        {"historyEnabled", V(true)},
        {"retentionDays", V(std::int64_t{0})},
        {"launchAtLogin", V(false)},
        {"showRecordingHUD", V(true)},
        {"liveDictationPreview", V(true)},
        {"hasCompletedOnboarding", V(false)},
        {"preloadModel", V(true)},
        {"showMenuBarIcon", V(true)},
        {"defaultModelID", V(std::string("parakeet-v3"))},  // the first row a Linux computer can run
        {"languageCode", V(std::string("auto"))},
        {"cleanupMode", V(std::string("verbatim"))},
        {"companionEnabled", V(false)},
        {"appearance", V(std::string("system"))},
        {"microphoneUID", V(std::string())},
        {"inputSensitivity", V(1.0)},
        {"writeNumbersAsDigits", V(false)},
        {"learnFromCorrections", V(true)},
        {"notifyWhenWordLearned", V(true)},
        {"unloadModelWhenIdle", V(false)},
        {"idleUnloadMinutes", V(std::int64_t{10})},
        {"dictationSounds", V(true)},
        {"hapticFeedback", V(true)},
        {"soundVolume", V(0.7)},
        {"startSound", V(std::string("Tink"))},
        {"finishSound", V(std::string("Purr"))},
        {"cancelSound", V(std::string("Bottle"))},
        {"attentionSound", V(std::string("Basso"))},
        {"tellWhenNoSpeech", V(true)},
        {"capsulePosition", V(std::string("cursor"))},
        {"showLiveCapsule", V(true)},
        {"liveModeEnabled", V(false)},
        {"liveInsert", V(true)},
        {"liveSaveHistory", V(true)},
        {"liveWakeWord", V(false)},
        {"livePauseDuringAudio", V(true)},
        {"voiceCommandsEnabled", V(true)},
    };
    return values;
}

// Older versions stored it with this display; it is matched, never shown.
KeyCombo SettingsStore::formerDictationCombo() { return KeyCombo{49, kCarbonOption, "⌥ Space", false, false}; }

// Members are initialised in the order the class declares them, not the order written here, so
// defaults_ has to be declared before the settings that read from it.
SettingsStore::SettingsStore(std::shared_ptr<IniUserDefaults> defaults)
    : defaults_(withRegisteredDefaults(std::move(defaults))),
      pushToTalk(boolSetting(defaults_, "pushToTalk")),
      autoInsert(boolSetting(defaults_, "autoInsert")),
      pressEnterAfterInsertion(boolSetting(defaults_, "pressEnter")),
      clipboardOnly(boolSetting(defaults_, "clipboardOnly")),
      addSpaceAfterPaste(boolSetting(defaults_, "addSpaceAfterPaste")),
      historyEnabled(boolSetting(defaults_, "historyEnabled")),
      retentionDays(intSetting(defaults_, "retentionDays")),
      launchAtLogin(boolSetting(defaults_, "launchAtLogin")),
      showRecordingHUD(boolSetting(defaults_, "showRecordingHUD")),
      liveDictationPreview(boolSetting(defaults_, "liveDictationPreview")),
      hasCompletedOnboarding(boolSetting(defaults_, "hasCompletedOnboarding")),
      preloadModel(boolSetting(defaults_, "preloadModel")),
      showMenuBarIcon(boolSetting(defaults_, "showMenuBarIcon")),
      defaultModelID(stringSetting(defaults_, "defaultModelID")),
      languageCode(stringSetting(defaults_, "languageCode")),
      cleanupModeRaw(stringSetting(defaults_, "cleanupMode")),
      // Loaded after the plain settings: its read cannot change them.
      customRules(jsonSetting(defaults_, "customRules", CustomCleanupRules::defaults())),
      companionEnabled(boolSetting(defaults_, "companionEnabled")),
      appearanceRaw(stringSetting(defaults_, "appearance")),
      microphoneUID(stringSetting(defaults_, "microphoneUID")),
      inputSensitivity(doubleSetting(defaults_, "inputSensitivity")),
      writeNumbersAsDigits(boolSetting(defaults_, "writeNumbersAsDigits")),
      learnFromCorrections(boolSetting(defaults_, "learnFromCorrections")),
      notifyWhenWordLearned(boolSetting(defaults_, "notifyWhenWordLearned")),
      unloadModelWhenIdle(boolSetting(defaults_, "unloadModelWhenIdle")),
      idleUnloadMinutes(intSetting(defaults_, "idleUnloadMinutes")),
      dictationSounds(boolSetting(defaults_, "dictationSounds")),
      hapticFeedback(boolSetting(defaults_, "hapticFeedback")),
      soundVolume(doubleSetting(defaults_, "soundVolume")),
      startSound(stringSetting(defaults_, "startSound")),
      finishSound(stringSetting(defaults_, "finishSound")),
      cancelSound(stringSetting(defaults_, "cancelSound")),
      attentionSound(stringSetting(defaults_, "attentionSound")),
      tellWhenNoSpeech(boolSetting(defaults_, "tellWhenNoSpeech")),
      capsulePositionRaw(stringSetting(defaults_, "capsulePosition")),
      showLiveCapsule(boolSetting(defaults_, "showLiveCapsule")),
      liveModeEnabled(boolSetting(defaults_, "liveModeEnabled")),
      liveInsert(boolSetting(defaults_, "liveInsert")),
      liveSaveHistory(boolSetting(defaults_, "liveSaveHistory")),
      liveWakeWord(boolSetting(defaults_, "liveWakeWord")),
      livePauseDuringAudio(boolSetting(defaults_, "livePauseDuringAudio")),
      voiceCommandsEnabled(boolSetting(defaults_, "voiceCommandsEnabled")),
      shortcuts(jsonSetting(defaults_, "shortcuts", ShortcutTable{})) {
    // Runs in the body because it reads and may replace the shortcut table, which must be loaded
    // by then.
    migrateShortcutDefaults();
}

void SettingsStore::migrateShortcutDefaults() {
    // Versions 0 (nothing stored) and 1 go through the migration; from 2 on the table is left
    // alone.
    if (defaults_->integerValue(kShortcutVersionKey).value_or(0) > 1) return;
    const std::string dictation(rawValue(ShortcutAction::dictation));
    const auto found = shortcuts.get().find(dictation);
    // A missing entry or one equal to the former default is replaced by the current default. A
    // combo that differs from the former default is the user's own and stays.
    if (found == shortcuts.get().end() || found->second == formerDictationCombo()) {
        ShortcutTable table = shortcuts.get();
        table[dictation] = KeyCombo::defaultCombo(ShortcutAction::dictation);
        setShortcuts(std::move(table));
    }
    // Also recorded when the table needed no change. It comes last, so if storing the table
    // throws, the version is not raised and the next construction tries again.
    defaults_->setInteger(kShortcutVersionKey, kShortcutDefaultsVersion);
}

// Unknown text, such as a mode name this build does not have, reads as the first case in the list.
// The stored text itself is not changed by the read. The two accessors below work the same way.
CleanupMode SettingsStore::cleanupMode() const {
    return cleanupModeFromRawValue(cleanupModeRaw.get()).value_or(allCleanupModes().front());
}

AppearanceMode SettingsStore::appearance() const {
    return appearanceModeFromRawValue(appearanceRaw.get()).value_or(allAppearanceModes().front());
}

CapsulePosition SettingsStore::capsulePosition() const {
    return capsulePositionFromRawValue(capsulePositionRaw.get()).value_or(allCapsulePositions().front());
}

// The table holds only overrides: an action without an entry gets its built-in combo, so a newly
// added action works with tables saved before it existed.
KeyCombo SettingsStore::keyCombo(ShortcutAction action) const {
    const auto found = shortcuts.get().find(std::string(rawValue(action)));
    if (found != shortcuts.get().end()) return found->second;
    return KeyCombo::defaultCombo(action);
}

}  // namespace talvero
