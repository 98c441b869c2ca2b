#include "SettingsTestFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using talvero::IniUserDefaults;
using talvero::SettingsStore;
using Value = IniUserDefaults::Value;
using SettingsStoreTest = tvtest::SettingsFileTest;

// One row per plain setting: its key, registered default, another value and
// how the store reads and assigns it.
struct SettingRow {
    std::string key;
    Value registered;
    Value other;
    std::function<Value(const SettingsStore&)> read;
    std::function<void(SettingsStore&, const Value&)> assign;
};

template <typename T>
SettingRow settingRow(const std::string& key, talvero::Setting<T> SettingsStore::* member, T registered, T other) {
    const auto toValue = [](const T& value) {
        if constexpr (std::is_same_v<T, int>) return Value(std::int64_t{value});
        else return Value(value);
    };
    return SettingRow{key, toValue(registered), toValue(other),
                      [member, toValue](const SettingsStore& store) { return toValue((store.*member).get()); },
                      [member](SettingsStore& store, const Value& value) {
                          if constexpr (std::is_same_v<T, int>) (store.*member).set(static_cast<int>(std::get<std::int64_t>(value)));
                          else (store.*member).set(std::get<T>(value));
                      }};
}

std::vector<SettingRow> settingTable() {
    using S = SettingsStore;
    using std::string;
    return {
        settingRow("pushToTalk", &S::pushToTalk, false, true),
        settingRow("autoInsert", &S::autoInsert, true, false),
        settingRow("pressEnter", &S::pressEnterAfterInsertion, false, true),
        settingRow("clipboardOnly", &S::clipboardOnly, false, true),
        settingRow("addSpaceAfterPaste", &S::addSpaceAfterPaste, false, true),
        settingRow("historyEnabled", &S::historyEnabled, true, false),
        settingRow("retentionDays", &S::retentionDays, 0, 30),
        settingRow("launchAtLogin", &S::launchAtLogin, false, true),
        settingRow("showRecordingHUD", &S::showRecordingHUD, true, false),
        settingRow("liveDictationPreview", &S::liveDictationPreview, true, false),
        settingRow("hasCompletedOnboarding", &S::hasCompletedOnboarding, false, true),
        settingRow("preloadModel", &S::preloadModel, true, false),
        settingRow("showMenuBarIcon", &S::showMenuBarIcon, true, false),
        settingRow("defaultModelID", &S::defaultModelID, string("parakeet-v3"), string("whisper-small")),
        settingRow("languageCode", &S::languageCode, string("auto"), string("xx-not-offered")),
        settingRow("cleanupMode", &S::cleanupModeRaw, string("verbatim"), string("advanced")),
        settingRow("companionEnabled", &S::companionEnabled, false, true),
        settingRow("appearance", &S::appearanceRaw, string("system"), string("cream")),
        settingRow("microphoneUID", &S::microphoneUID, string(""), string("alsa_input.usb-Mic 7, front")),
        settingRow("inputSensitivity", &S::inputSensitivity, 1.0, 1.35),
        settingRow("writeNumbersAsDigits", &S::writeNumbersAsDigits, false, true),
        settingRow("learnFromCorrections", &S::learnFromCorrections, true, false),
        settingRow("notifyWhenWordLearned", &S::notifyWhenWordLearned, true, false),
        settingRow("unloadModelWhenIdle", &S::unloadModelWhenIdle, false, true),
        settingRow("idleUnloadMinutes", &S::idleUnloadMinutes, 10, -3),
        settingRow("dictationSounds", &S::dictationSounds, true, false),
        settingRow("hapticFeedback", &S::hapticFeedback, true, false),
        settingRow("soundVolume", &S::soundVolume, 0.7, 0.1),
        settingRow("startSound", &S::startSound, string("Tink"), string("@bell")),
        settingRow("finishSound", &S::finishSound, string("Purr"), string("true")),
        settingRow("cancelSound", &S::cancelSound, string("Bottle"), string("42")),
        settingRow("attentionSound", &S::attentionSound, string("Basso"), string("Glass ")),
        settingRow("tellWhenNoSpeech", &S::tellWhenNoSpeech, true, false),
        settingRow("capsulePosition", &S::capsulePositionRaw, string("cursor"), string("bottom")),
        settingRow("showLiveCapsule", &S::showLiveCapsule, true, false),
        settingRow("liveModeEnabled", &S::liveModeEnabled, false, true),
        settingRow("liveInsert", &S::liveInsert, true, false),
        settingRow("liveSaveHistory", &S::liveSaveHistory, true, false),
        settingRow("liveWakeWord", &S::liveWakeWord, false, true),
        settingRow("livePauseDuringAudio", &S::livePauseDuringAudio, true, false),
        settingRow("voiceCommandsEnabled", &S::voiceCommandsEnabled, true, false),
    };
}

TEST_F(SettingsStoreTest, FirstLaunchLoadsEveryRegisteredDefaultAndWritesOnlyTheMigration) {
    const auto table = settingTable();
    ASSERT_EQ(table.size(), 41U);
    EXPECT_EQ(SettingsStore::registeredDefaults().size(), 41U);
    auto store = launch();
    for (const auto& row : table) {
        EXPECT_EQ(row.read(*store), row.registered) << row.key;
        EXPECT_EQ(SettingsStore::registeredDefaults().at(row.key), row.registered) << row.key;
    }
    EXPECT_EQ(storedKeys(), QStringList({"shortcutDefaultsVersion", "shortcuts"}));
    EXPECT_EQ(backend()->integerValue("shortcutDefaultsVersion"), 2);
}

TEST_F(SettingsStoreTest, EveryAssignmentIsWrittenUnderItsKeyAndWinsAtTheNextLaunch) {
    const auto table = settingTable();
    {
        auto store = launch();
        for (const auto& row : table) {
            row.assign(*store, row.other);
            EXPECT_TRUE(backend()->hasStoredValue(row.key)) << row.key;
        }
    }
    auto relaunched = launch();
    for (const auto& row : table) EXPECT_EQ(row.read(*relaunched), row.other) << row.key;
}

TEST_F(SettingsStoreTest, EqualAssignmentWritesAgainWithoutNotifying) {
    auto store = launch();
    int changes = 0;
    const auto subscription = store->autoInsert.observe([&](const bool&) { ++changes; });
    store->autoInsert.set(true);  // the registered default, not yet stored
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(backend()->stringValue("autoInsert"), "true");
    EXPECT_TRUE(backend()->hasStoredValue("autoInsert"));

    store->autoInsert.set(false);
    store->autoInsert.set(false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(backend()->boolValue("autoInsert"), false);
}

TEST_F(SettingsStoreTest, NaNIsAChangeEveryTime) {
    auto store = launch();
    int changes = 0;
    const auto volume = store->soundVolume.observe([&](const double&) { ++changes; });
    const auto sensitivity = store->inputSensitivity.observe([&](const double&) { ++changes; });
    for (int i = 0; i < 2; ++i) {
        store->soundVolume.set(std::numeric_limits<double>::quiet_NaN());
        store->inputSensitivity.set(std::numeric_limits<double>::quiet_NaN());
    }
    EXPECT_EQ(changes, 4);
    EXPECT_TRUE(std::isnan(launch()->soundVolume.get()));
}

TEST_F(SettingsStoreTest, StoredValuesOfTheWrongTypeReadAsTheTypesFallback) {
    struct Case {
        std::string key;
        std::string storedText;
        Value expected;
    };
    const std::vector<Case> cases{
        {"soundVolume", "loud", Value(0.7)},             // not a number: the registered default
        {"inputSensitivity", "", Value(1.0)},
        {"autoInsert", "maybe", Value(false)},           // a Bool that is not one reads false
        {"retentionDays", "ten", Value(std::int64_t{0})},  // an integer that is not one reads 0
        {"retentionDays", "99999999999", Value(std::int64_t{0})},
        {"idleUnloadMinutes", "2.5", Value(std::int64_t{0})},
    };
    const auto table = settingTable();
    for (const auto& testCase : cases) {
        backend()->setString(testCase.key, testCase.storedText);
        auto store = launch();
        const auto row = std::find_if(table.begin(), table.end(), [&](const auto& r) { return r.key == testCase.key; });
        EXPECT_EQ(row->read(*store), testCase.expected) << testCase.key << " = " << testCase.storedText;
        backend()->remove(testCase.key);
    }
    backend()->setData("startSound", "Glass");  // data where a string belongs
    EXPECT_EQ(launch()->startSound.get(), "Tink");
}

TEST_F(SettingsStoreTest, UnknownEnumerationTextsStayStoredAndReadAsTheFirstCase) {
    backend()->setString("cleanupMode", "Light");
    backend()->setString("appearance", "neon");
    backend()->setString("capsulePosition", "left");
    auto store = launch();
    EXPECT_EQ(store->cleanupModeRaw.get(), "Light");
    EXPECT_EQ(store->cleanupMode(), talvero::CleanupMode::verbatim);
    EXPECT_EQ(store->appearance(), talvero::AppearanceMode::system);
    EXPECT_EQ(store->capsulePosition(), talvero::CapsulePosition::cursor);
    EXPECT_EQ(backend()->stringValue("appearance"), "neon");

    store->cleanupModeRaw.set("custom");
    store->appearanceRaw.set("dark");
    store->capsulePositionRaw.set("top");
    EXPECT_EQ(store->cleanupMode(), talvero::CleanupMode::custom);
    EXPECT_EQ(store->appearance(), talvero::AppearanceMode::dark);
    EXPECT_EQ(store->capsulePosition(), talvero::CapsulePosition::top);
}

}  // namespace
