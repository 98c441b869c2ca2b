#include "SettingsTestFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using talvero::CustomCleanupRules;
using talvero::KeyCombo;
using talvero::SettingsStore;
using talvero::ShortcutAction;
using talvero::ShortcutTable;
using ShortcutSettingsTest = tvtest::SettingsFileTest;

const KeyCombo kFn{63, 0x800000, "Right Ctrl", true, true};
const KeyCombo kOptionSpace{49, 0x800, "⌥ Space", false, false};

nlohmann::json comboJSON(const KeyCombo& combo) {
    return {{"keyCode", combo.keyCode},
            {"carbonModifiers", combo.carbonModifiers},
            {"display", combo.display},
            {"usesFunction", combo.usesFunction},
            {"modifierOnly", combo.modifierOnly}};
}

TEST_F(ShortcutSettingsTest, FirstLaunchStoresTheFnDictationShortcutAndBuiltInsFillTheRest) {
    auto store = launch();
    EXPECT_EQ(store->shortcuts.get(), (ShortcutTable{{"dictation", kFn}}));
    EXPECT_EQ(storedJSON("shortcuts"), (nlohmann::json{{"dictation", comboJSON(kFn)}}));
    EXPECT_EQ(backend()->integerValue("shortcutDefaultsVersion"), 2);

    EXPECT_EQ(store->keyCombo(ShortcutAction::dictation), kFn);
    EXPECT_EQ(store->keyCombo(ShortcutAction::cancel), (KeyCombo{53, 0, "Esc", false, false}));
    EXPECT_EQ(store->keyCombo(ShortcutAction::cleanupSelection), (KeyCombo{8, 0xA00, "Alt+Shift+C", false, false}));
    EXPECT_EQ(store->keyCombo(ShortcutAction::dictateFormat), (KeyCombo{49, 0xA00, "Alt+Shift+Space", false, false}));
    EXPECT_EQ(SettingsStore::formerDictationCombo(), kOptionSpace);
}

TEST_F(ShortcutSettingsTest, MigrationReplacesOnlyAnUnchangedOptionSpace) {
    const auto changed = [](auto edit) {
        KeyCombo combo = kOptionSpace;
        edit(combo);
        return combo;
    };
    const KeyCombo cancelChoice{122, 0, "F1", false, false};
    struct Case {
        std::string name;
        std::optional<int> version;  // none: the key is missing
        KeyCombo stored;
        KeyCombo expected;
    };
    const std::vector<Case> cases{
        {"missing version", std::nullopt, kOptionSpace, kFn},
        {"version 0", 0, kOptionSpace, kFn},
        {"version 1", 1, kOptionSpace, kFn},
        {"other display", 1, changed([](KeyCombo& c) { c.display = "Alt+Space"; }), changed([](KeyCombo& c) { c.display = "Alt+Space"; })},
        {"usesFunction", 0, changed([](KeyCombo& c) { c.usesFunction = true; }), changed([](KeyCombo& c) { c.usesFunction = true; })},
        {"modifierOnly", 0, changed([](KeyCombo& c) { c.modifierOnly = true; }), changed([](KeyCombo& c) { c.modifierOnly = true; })},
        {"user's own", 1, cancelChoice, cancelChoice},
        {"version 2", 2, kOptionSpace, kOptionSpace},
        {"version 7", 7, kOptionSpace, kOptionSpace},
    };
    for (const auto& testCase : cases) {
        const nlohmann::json stored{{"dictation", comboJSON(testCase.stored)}, {"cancel", comboJSON(cancelChoice)}};
        backend()->setData("shortcuts", stored.dump());
        if (testCase.version) backend()->setInteger("shortcutDefaultsVersion", *testCase.version);
        else backend()->remove("shortcutDefaultsVersion");

        auto store = launch();
        EXPECT_EQ(store->keyCombo(ShortcutAction::dictation), testCase.expected) << testCase.name;
        EXPECT_EQ(store->keyCombo(ShortcutAction::cancel), cancelChoice) << testCase.name;
        EXPECT_EQ(storedJSON("shortcuts")["dictation"], comboJSON(testCase.expected)) << testCase.name;
        EXPECT_EQ(backend()->integerValue("shortcutDefaultsVersion"), std::max(testCase.version.value_or(0), 2))
            << testCase.name;
    }
}

TEST_F(ShortcutSettingsTest, AnUnreadableTableLoadsEmptyAndStaysStoredAfterMigration) {
    nlohmann::json lacking = comboJSON(kFn);
    lacking.erase("modifierOnly");
    nlohmann::json tooLarge = comboJSON(kFn);
    tooLarge["keyCode"] = 4294967296ULL;
    nlohmann::json negative = comboJSON(kFn);
    negative["carbonModifiers"] = -1;
    nlohmann::json textFlag = comboJSON(kFn);
    textFlag["usesFunction"] = "true";
    const std::vector<std::string> unreadable{
        nlohmann::json{{"dictation", comboJSON(kFn)}, {"cancel", lacking}}.dump(),
        nlohmann::json{{"cancel", tooLarge}}.dump(),
        nlohmann::json{{"cancel", negative}}.dump(),
        nlohmann::json{{"cancel", textFlag}}.dump(),
        nlohmann::json{{"cancel", 53}}.dump(),
        nlohmann::json::array({comboJSON(kFn)}).dump(),
        "{\"cancel\": {\"keyCode\": 5",
        "",
    };
    backend()->setInteger("shortcutDefaultsVersion", 2);
    for (const auto& data : unreadable) {
        backend()->setData("shortcuts", data);
        auto store = launch();
        EXPECT_TRUE(store->shortcuts.get().empty()) << data;
        for (const auto action : talvero::allShortcutActions()) {
            EXPECT_EQ(store->keyCombo(action), KeyCombo::defaultCombo(action)) << data;
        }
        EXPECT_EQ(backend()->dataValue("shortcuts"), data);
    }
    // Below version 2 the migration saves the emptied table at once.
    backend()->setInteger("shortcutDefaultsVersion", 1);
    launch();
    EXPECT_EQ(storedJSON("shortcuts"), (nlohmann::json{{"dictation", comboJSON(kFn)}}));
}

TEST_F(ShortcutSettingsTest, EntriesUnderUnknownNamesAreKeptButNeverLookedUp) {
    const KeyCombo sneeze{1, 0x100, "⌘ S", false, false};
    nlohmann::json withExtraMember = comboJSON(sneeze);
    withExtraMember["note"] = "ignored";
    backend()->setData("shortcuts", nlohmann::json{{"sneeze", withExtraMember}}.dump());
    backend()->setInteger("shortcutDefaultsVersion", 2);
    auto store = launch();
    EXPECT_EQ(store->shortcuts.get(), (ShortcutTable{{"sneeze", sneeze}}));

    ShortcutTable table = store->shortcuts.get();
    table["cancel"] = KeyCombo{122, 0, "F1", false, false};
    store->setShortcuts(table);
    EXPECT_EQ(storedJSON("shortcuts"),
              (nlohmann::json{{"sneeze", comboJSON(sneeze)}, {"cancel", comboJSON(table["cancel"])}}));
    for (const auto action : talvero::allShortcutActions()) EXPECT_NE(store->keyCombo(action), sneeze);
}

TEST_F(ShortcutSettingsTest, EqualTablesAreWrittenAgainWithoutNotifying) {
    auto store = launch();
    int changes = 0;
    const auto subscription = store->shortcuts.observe([&](const ShortcutTable&) { ++changes; });
    backend()->remove("shortcuts");
    store->setShortcuts(store->shortcuts.get());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(storedJSON("shortcuts"), (nlohmann::json{{"dictation", comboJSON(kFn)}}));

    ShortcutTable table = store->shortcuts.get();
    table["dictation"].display = "Fn ";
    store->setShortcuts(table);
    EXPECT_EQ(changes, 1);
}

TEST_F(ShortcutSettingsTest, ATableThatCannotBeEncodedStaysInMemoryOnly) {
    auto store = launch();
    const auto before = backend()->dataValue("shortcuts");
    ShortcutTable table = store->shortcuts.get();
    table["cancel"] = KeyCombo{53, 0, std::string("Esc\xff"), false, false};
    store->setShortcuts(table);
    EXPECT_EQ(store->keyCombo(ShortcutAction::cancel).display, "Esc\xff");
    EXPECT_EQ(backend()->dataValue("shortcuts"), before);
}

TEST_F(ShortcutSettingsTest, CustomRulesRoundTripAndFallBackAsAWhole) {
    const CustomCleanupRules fallback{true, true, true, true, false};
    EXPECT_EQ(launch()->customRules.get(), fallback);
    EXPECT_FALSE(backend()->hasStoredValue("customRules"));

    const CustomCleanupRules chosen{false, true, false, true, true};
    launch()->setCustomRules(chosen);
    EXPECT_EQ(storedJSON("customRules"), (nlohmann::json{{"removeFillers", false},
                                                          {"collapseRepeats", true},
                                                          {"capitalizeSentences", false},
                                                          {"addParagraphs", true},
                                                          {"ensureTerminalPunctuation", true}}));
    EXPECT_EQ(launch()->customRules.get(), chosen);

    const std::vector<std::string> unreadable{
        R"({"removeFillers":false,"collapseRepeats":false,"capitalizeSentences":false,"addParagraphs":false})",
        R"({"removeFillers":0,"collapseRepeats":false,"capitalizeSentences":false,"addParagraphs":false,"ensureTerminalPunctuation":true})",
        "not json",
    };
    for (const auto& data : unreadable) {
        backend()->setData("customRules", data);
        EXPECT_EQ(launch()->customRules.get(), fallback) << data;
        EXPECT_EQ(backend()->dataValue("customRules"), data);
    }
}

}  // namespace
