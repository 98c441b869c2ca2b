/*
 * Checks how a key combination is named, stored as JSON, compared and tested against the keyboard.
 * Most tests run tables of literal codes and expected texts through the talvero functions, so a
 * changed name or code fails at its row. The built-in defaults link the parts: the display each
 * one stores must match both what displayString builds from its codes and what shownText gives
 * back. Held-key checks read a FakeKeyboard whose flags and pressed keys the test sets itself.
 */
#include "talvero/KeyCombo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <unordered_set>

namespace key_combo_tests {

using talvero::KeyCombo;
using talvero::ShortcutAction;

TEST(ShortcutActionTest, CasesRawValuesAndTitles) {
    // Row order is part of the check: row i is compared with allShortcutActions()[i], so a new
    // action needs its row at the same position.
    const std::vector<std::tuple<ShortcutAction, std::string, std::string>> rows{
        {ShortcutAction::dictation, "dictation", "Dictation"},
        {ShortcutAction::cancel, "cancel", "Cancel recording"},
        {ShortcutAction::cleanupSelection, "cleanupSelection", "Clean up selected text"},
        {ShortcutAction::dictateFormat, "dictateFormat", "Dictate and format"}};
    // Fatal on purpose, because the loop indexes the action list with i and would run past the end
    // of a shorter one.
    ASSERT_EQ(talvero::allShortcutActions().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [action, raw, title] = rows[i];
        EXPECT_EQ(talvero::allShortcutActions()[i], action);
        EXPECT_EQ(talvero::rawValue(action), raw);
        EXPECT_EQ(talvero::title(action), title);
        EXPECT_EQ(nlohmann::json(raw).get<ShortcutAction>(), action);
    }
    EXPECT_EQ(talvero::shortcutActionFromRawValue("cleanupSelection"), ShortcutAction::cleanupSelection);
    // "Dictation" is the title, not the raw value, so matching is case-sensitive. The plain lookup
    // answers with an empty result, while JSON decoding of the same text throws.
    EXPECT_FALSE(talvero::shortcutActionFromRawValue("Dictation"));
    EXPECT_THROW(nlohmann::json("Dictation").get<ShortcutAction>(), talvero::DecodingError);
}

TEST(KeyComboTest, BuiltInDefaults) {
    EXPECT_EQ(KeyCombo::defaultCombo(ShortcutAction::dictation), (KeyCombo{63, 0x800000, "Right Ctrl", true, true}));
    EXPECT_EQ(KeyCombo::defaultCombo(ShortcutAction::cancel), (KeyCombo{53, 0, "Esc", false, false}));
    // 0xA00 is 0x800 (Alt) plus 0x200 (Shift), which gives the two names before the key.
    EXPECT_EQ(KeyCombo::defaultCombo(ShortcutAction::cleanupSelection),
              (KeyCombo{8, 0xA00, "Alt+Shift+C", false, false}));
    EXPECT_EQ(KeyCombo::defaultCombo(ShortcutAction::dictateFormat),
              (KeyCombo{49, 0xA00, "Alt+Shift+Space", false, false}));
    // A default's display is what recording the same keys writes.
    for (const ShortcutAction action : talvero::allShortcutActions()) {
        const KeyCombo combo = KeyCombo::defaultCombo(action);
        // No characters are passed, so the name has to come from the key code alone: 8 gives C and
        // 49 gives Space.
        EXPECT_EQ(KeyCombo::displayString(combo.keyCode, std::nullopt, combo.carbonModifiers, combo.usesFunction),
                  combo.display);
    }
    // The dictation default carries only the function bit, 0x800000, so nothing is left once it is
    // masked out.
    EXPECT_EQ(KeyCombo::defaultCombo(ShortcutAction::dictation).modifiersWithoutFunction(), 0U);
}

TEST(KeyComboTest, JsonIsWrittenInFieldOrderAndRoundTrips) {
    const KeyCombo combo{8, 0xA00, "⌥ ⇧ C", false, false};
    // ordered_json keeps the order in which fields are inserted, while plain json sorts its keys,
    // so only this form can show the written order. The modifiers appear in decimal: 0xA00 is
    // 2560.
    EXPECT_EQ(nlohmann::ordered_json(combo).dump(),
              R"({"keyCode":8,"carbonModifiers":2560,"display":"⌥ ⇧ C","usesFunction":false,"modifierOnly":false})");
    EXPECT_EQ(nlohmann::json(combo).get<KeyCombo>(), combo);
    EXPECT_EQ(nlohmann::ordered_json(combo).get<KeyCombo>(), combo);
    const auto fn = KeyCombo::defaultCombo(ShortcutAction::dictation);
    // Goes through text as well, so the numbers and booleans are parsed afresh rather than copied
    // from the value in memory.
    EXPECT_EQ(nlohmann::json::parse(nlohmann::json(fn).dump()).get<KeyCombo>(), fn);
}

TEST(KeyComboTest, JsonDecodingNeedsEveryKeyWithItsType) {
    const auto complete = nlohmann::json::parse(
        R"({"keyCode":49,"carbonModifiers":2560,"display":"x","usesFunction":false,"modifierOnly":false})");
    auto extra = complete;
    extra["note"] = "ignored";
    EXPECT_EQ(extra.get<KeyCombo>(), complete.get<KeyCombo>());

    for (const char* key : {"keyCode", "carbonModifiers", "display", "usesFunction", "modifierOnly"}) {
        // A fresh copy each time leaves exactly one key absent, so the throw can only be due to
        // that key.
        auto missing = complete;
        missing.erase(key);
        EXPECT_THROW(missing.get<KeyCombo>(), talvero::DecodingError) << key;
    }
    // The library's own conversion to a 32-bit integer casts without complaint: -1 would wrap to
    // 4294967295, 4294967296 (2^32) would become 0, 1.5 would become 1 and true would become 1.
    // Decoding therefore has to check type and range itself before converting.
    const std::vector<std::pair<const char*, nlohmann::json>> wrongTypes{
        {"keyCode", -1},     {"keyCode", 4294967296ULL}, {"keyCode", 1.5},
        {"keyCode", "49"},   {"carbonModifiers", true},  {"display", 3},
        {"usesFunction", 1}, {"modifierOnly", "false"}};
    for (const auto& [key, value] : wrongTypes) {
        auto wrong = complete;
        wrong[key] = value;
        EXPECT_THROW(wrong.get<KeyCombo>(), talvero::DecodingError) << key << " " << value.dump();
    }
    EXPECT_THROW(nlohmann::json::array().get<KeyCombo>(), talvero::DecodingError);
}

TEST(KeyComboTest, EqualityAndHashTakeTheDisplayText) {
    const KeyCombo a{8, 0xA00, "⌥ ⇧ C", false, false};
    KeyCombo b = a;
    b.display = "Alt Shift C";
    EXPECT_NE(a, b);
    // Unequal values may in general share a hash. This holds for these two texts and shows that
    // the display goes into the hash.
    EXPECT_NE(std::hash<KeyCombo>{}(a), std::hash<KeyCombo>{}(b));
    // The second a is dropped as a duplicate, while b stays because its display differs, which
    // leaves two.
    std::unordered_set<KeyCombo> set{a, a, b};
    EXPECT_EQ(set.size(), 2U);
    KeyCombo c = a;
    c.modifierOnly = true;
    EXPECT_NE(a, c);
}

TEST(KeyComboTest, DisplayStrings) {
    struct Row {
        std::uint32_t keyCode;
        std::optional<std::string_view> characters;
        std::uint32_t modifiers;
        bool usesFunction;
        std::string expected;
    };
    // Modifier bits are 0x1000 Ctrl, 0x800 Alt, 0x200 Shift and 0x100 Super, named in that order
    // whatever the key; 0x300 gives Shift+Super. A key with a fixed name keeps it even when
    // characters are given, as 49 with " " gives Space. Otherwise the characters are upper-cased,
    // and null or empty characters fall back to the US layout's letter or to "Key 10".
    const std::vector<Row> rows{
        {63, std::nullopt, 0x800000, true, "Right Ctrl"},  // the Fn key alone
        {2, "d", 0x1000 | 0x800, false, "Ctrl+Alt+D"},
        {8, "c", 0xA00, false, "Alt+Shift+C"},
        {0, "a", 0x1000 | 0x800 | 0x200 | 0x100, false, "Ctrl+Alt+Shift+Super+A"},
        {0, "q", 0x1000, false, "Ctrl+Q"},     // the key types q on this layout
        {0, std::nullopt, 0x1000, false, "Ctrl+A"},  // no characters: the US layout's
        {27, "-", 0x100, false, "Super+-"},
        {56, std::nullopt, 0x200, false, "Shift"},  // a modifier held alone is named once
        {58, std::nullopt, 0x800, false, "Alt"},
        {122, std::nullopt, 0, true, "Right Ctrl+F1"},
        {122, std::nullopt, 0, false, "F1"},
        {120, std::nullopt, 0, false, "F2"},
        {105, std::nullopt, 0, false, "F13"},
        {90, std::nullopt, 0x200, false, "Shift+F20"},
        {10, std::nullopt, 0x300, false, "Shift+Super+Key 10"},
        {10, "", 0x300, false, "Shift+Super+Key 10"},
        {10, "\u00df", 0, false, "SS"},  // no name of its own: upper-cased characters
        {49, " ", 0x1000, false, "Ctrl+Space"},
        {49, std::nullopt, 0x800, false, "Alt+Space"},
        {53, std::nullopt, 0x200, false, "Shift+Esc"},
        {53, std::nullopt, 0, false, "Esc"},
        {36, std::nullopt, 0x100, false, "Super+Enter"},
        {51, std::nullopt, 0, false, "Backspace"},
        {117, std::nullopt, 0x1000, false, "Ctrl+Delete"},
        {48, std::nullopt, 0, false, "Tab"},
        {116, std::nullopt, 0x1000, false, "Ctrl+Page Up"},
        {123, std::nullopt, 0, false, "Left"},
        {126, std::nullopt, 0x800, false, "Alt+Up"},
        {69, "+", 0x1000, false, "Ctrl+Keypad +"},
        {111, std::nullopt, 0, false, "F12"},
    };
    for (const auto& row : rows) {
        // Several rows share a key code, so the expected text in the failure tells them apart.
        EXPECT_EQ(KeyCombo::displayString(row.keyCode, row.characters, row.modifiers, row.usesFunction), row.expected)
            << row.keyCode;
    }
}

TEST(KeyComboTest, DisplayKeysAreTheDisplayStringsParts) {
    EXPECT_EQ(KeyCombo::displayKeys(63, std::nullopt, 0x800000, true), std::vector<std::string>{"Right Ctrl"});
    // The parts cannot be recovered by splitting the joined text at "+", since the key's own name
    // may contain one, as in "Ctrl+Alt+Keypad +".
    EXPECT_EQ(KeyCombo::displayKeys(69, "+", 0x1000 | 0x800, false),
              (std::vector<std::string>{"Ctrl", "Alt", "Keypad +"}));
}

// Displays stored by older versions, or edited by hand, show as the codes say.
TEST(KeyComboTest, ShownKeysComeFromTheCodes) {
    struct Row {
        KeyCombo combo;
        std::vector<std::string> keys;
    };
    // The stored display counts only for a key whose name depends on the layout, and only if its
    // modifiers agree with the code. With 0x1100 (Ctrl and Super), "⌃ ⌘ Q" agrees and Q is kept;
    // with 0x1000, "⌥ Q" names Alt instead of Ctrl, so the result is A. Both the spaced symbols
    // and the "+" form are understood.
    const std::vector<Row> rows{
        {{63, 0x800000, "Fn", true, true}, {"Right Ctrl"}},
        {{63, 0x800000, "something else", true, true}, {"Right Ctrl"}},
        {{8, 0xA00, "\u2325 \u21E7 C", false, false}, {"Alt", "Shift", "C"}},
        {{49, 0xA00, "\u2325 \u21E7 Space", false, false}, {"Alt", "Shift", "Space"}},
        {{49, 0x800, "\u2325 Space", false, false}, {"Alt", "Space"}},
        {{53, 0, "Esc", false, false}, {"Esc"}},
        {{122, 0x800000, "Fn F1", true, false}, {"Right Ctrl", "F1"}},
        {{0, 0x1100, "\u2303 \u2318 Q", false, false}, {"Ctrl", "Super", "Q"}},  // recorded on a French layout
        {{0, 0x1000, "Ctrl+Q", false, false}, {"Ctrl", "Q"}},
        {{0, 0x1000, "\u2325 Q", false, false}, {"Ctrl", "A"}},  // modifiers disagree: the US layout's name
        {{0, 0x1000, "", false, false}, {"Ctrl", "A"}},
        {{10, 0x300, "\u21E7 \u2318 Key 10", false, false}, {"Shift", "Super", "Key 10"}},
        {{10, 0x200, "Shift+<", false, false}, {"Shift", "<"}},
        {{58, 0x800, "\u2325", false, true}, {"Alt"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.combo.shownKeys(), row.keys) << row.combo.display;
        std::string joined;
        // The separator goes in only once something has been joined, so a single key such as Esc
        // gets no leading "+".
        for (const auto& key : row.keys) joined += (joined.empty() ? "" : "+") + key;
        EXPECT_EQ(row.combo.shownText(), joined) << row.combo.display;
    }
    for (const ShortcutAction action : talvero::allShortcutActions()) {
        const KeyCombo combo = KeyCombo::defaultCombo(action);
        EXPECT_EQ(combo.shownText(), combo.display);
    }
}

TEST(KeyComboTest, FunctionKeyCodes) {
    std::set<std::uint32_t> expected{64, 79, 80, 90, 113, 118, 120, 122};
    for (std::uint32_t code = 96; code <= 111; ++code) expected.insert(code);
    // Walks every code below 200, so a code wrongly accepted between the listed ones, such as 112
    // or 119, fails too.
    for (std::uint32_t code = 0; code < 200; ++code) {
        EXPECT_EQ(talvero::isFunctionKeyCode(code), expected.count(code) == 1) << code;
    }
    for (std::uint32_t code : {102U, 110U}) EXPECT_TRUE(talvero::isFunctionKeyCode(code));
    for (std::uint32_t code : {95U, 112U, 119U, 121U, 0xFFFFFFFFU}) EXPECT_FALSE(talvero::isFunctionKeyCode(code));
}

// Flags and pressed keys are set independently, so a test can hold a key without its modifiers or
// raise a flag with no key down.
class FakeKeyboard : public talvero::KeyboardState {
public:
    std::uint64_t flags = 0;
    std::set<std::uint16_t> down;
    // Mutable because isKeyDown is const in the interface yet has to count its calls.
    mutable int keyQueries = 0;
    std::uint64_t modifierFlags() const override { return flags; }
    bool isKeyDown(std::uint16_t keyCode) const override {
        ++keyQueries;
        return down.count(keyCode) == 1;
    }
};

TEST(KeyComboTest, HeldDownNeedsTheNamedModifiersAndTheKey) {
    FakeKeyboard keyboard;
    keyboard.down = {8};
    EXPECT_TRUE(KeyCombo::isHeldDown(8, 0, keyboard));  // no modifiers: the key alone
    EXPECT_FALSE(KeyCombo::isHeldDown(9, 0, keyboard));

    // Key 8 is still down here; the missing modifier flags alone make this false.
    EXPECT_FALSE(KeyCombo::isHeldDown(8, 0xA00, keyboard));
    keyboard.flags = talvero::kEventFlagOption;
    // Option covers only half of 0xA00; Shift is still missing.
    EXPECT_FALSE(KeyCombo::isHeldDown(8, 0xA00, keyboard));
    keyboard.flags |= talvero::kEventFlagShift | talvero::kEventFlagCommand;  // an extra modifier does not matter
    EXPECT_TRUE(KeyCombo::isHeldDown(8, 0xA00, keyboard));
    keyboard.flags = talvero::kEventFlagControl;
    EXPECT_TRUE(KeyCombo::isHeldDown(8, 0x1000, keyboard));
    EXPECT_FALSE(KeyCombo::isHeldDown(8, 0x100, keyboard));

    // The Fn flag is not a modifier test: the key state alone decides.
    keyboard.flags = 0;
    keyboard.down = {63};
    EXPECT_TRUE(KeyCombo::isHeldDown(63, 0x800000, keyboard));
    keyboard.down.clear();
    EXPECT_FALSE(KeyCombo::isHeldDown(63, 0x800000, keyboard));

    // Earlier checks have already queried the keyboard, so the count starts again from zero.
    keyboard.keyQueries = 0;
    keyboard.down = {8};
    // 0x10008 cut to the 16 bits isKeyDown takes would be 8, which is down. The code must be
    // refused before it is narrowed, and the query count of zero shows that the keyboard was not
    // asked.
    EXPECT_FALSE(KeyCombo::isHeldDown(0x10008, 0, keyboard));  // no such key
    EXPECT_EQ(keyboard.keyQueries, 0);
}

}  // namespace key_combo_tests
