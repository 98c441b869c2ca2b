// Which keys type which characters in the compositor's keymap, in the
// keyboard's state as far as the compositor tells it: the active layout, Caps
// Lock, Num Lock (and a Shift Lock the Caps Lock light shows). Where part of
// the state is not told, only keys that type the same character whatever it
// is count; where a lock known to be on keeps a character from arriving, the
// lock is struck off for the text and on again.
#include <gtest/gtest.h>

#include "talvero/desktop/KeyboardLayout.h"

#include <QString>

#include <linux/input-event-codes.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using talvero::desktop::KeyboardLayout;
using talvero::desktop::KeymapState;
using Stroke = KeyboardLayout::Stroke;

constexpr KeymapState noLock{0, false, false};
constexpr KeymapState capsLock{0, true, false};
constexpr KeymapState numLock{0, false, true};
constexpr KeymapState capsUnknown{0, std::nullopt, false};
constexpr KeymapState numUnknown{0, false, std::nullopt};
constexpr KeymapState layoutUnknown{std::nullopt, false, false};
constexpr KeymapState secondLayout{1, false, false};
constexpr KeymapState secondLayoutCapsLock{1, true, false};

std::shared_ptr<const KeyboardLayout> layout(const char* names, const char* options, KeymapState state) {
    const auto compiled = KeyboardLayout::fromNames(names, "", options);
    return compiled ? compiled->inState(state) : nullptr;
}

std::string describe(const char* names, const char* options, KeymapState state) {
    const auto known = [](const auto& value) { return value ? std::to_string(int(*value)) : std::string("?"); };
    return std::string(names) + (*options ? std::string(" ") + options : "") + " layout " + known(state.layout) +
           " caps " + known(state.capsLock) + " num " + known(state.numLock);
}

TEST(KeyboardLayoutTest, EachCharacterTakesTheKeyThatTypesItInTheKeyboardsState) {
    struct Row {
        const char* layouts;
        const char* options;
        KeymapState state;
        char32_t character;
        std::optional<Stroke> stroke;
    };
    const Stroke shiftedA{KEY_A, {KEY_LEFTSHIFT}};
    const std::vector<Row> rows = {
        {"us", "", noLock, U'a', Stroke{KEY_A, {}}},
        {"us", "", noLock, U'A', shiftedA},
        {"us", "", noLock, U'@', Stroke{KEY_2, {KEY_LEFTSHIFT}}},
        {"us", "", noLock, U' ', Stroke{KEY_SPACE, {}}},
        {"us", "", noLock, U'\n', Stroke{KEY_ENTER, {}}},
        {"us", "", noLock, U'\t', Stroke{KEY_TAB, {}}},
        {"us", "", noLock, U'*', Stroke{KEY_8, {KEY_LEFTSHIFT}}},  // not the keypad's
        {"us", "", noLock, U'\u00FC', std::nullopt},                // ü
        {"us", "", noLock, U'\u2013', std::nullopt},                // en dash
        {"us", "", noLock, U'\u2713', std::nullopt},                // check mark
        {"de", "", noLock, U'\u00FC', Stroke{KEY_LEFTBRACE, {}}},
        {"de", "", noLock, U'\u00DF', Stroke{KEY_MINUS, {}}},
        {"de", "", noLock, U'z', Stroke{KEY_Y, {}}},
        {"de", "", noLock, U'@', Stroke{KEY_Q, {KEY_RIGHTALT}}},
        {"de", "", noLock, U'\u20AC', Stroke{KEY_E, {KEY_RIGHTALT}}},  // €
        {"de", "", noLock, U'\u00E9', std::nullopt},                   // é only through a dead key
        {"fr", "", noLock, U'a', Stroke{KEY_Q, {}}},
        {"fr", "", noLock, U'1', Stroke{KEY_1, {KEY_LEFTSHIFT}}},
        {"fr", "", noLock, U'\u00E9', Stroke{KEY_2, {}}},
        // Caps Lock on: Shift gives the small letter; digits and signs are as they were.
        {"us", "", capsLock, U'a', shiftedA},
        {"us", "", capsLock, U'A', Stroke{KEY_A, {}}},
        {"us", "", capsLock, U'1', Stroke{KEY_1, {}}},
        {"us", "", capsLock, U'@', Stroke{KEY_2, {KEY_LEFTSHIFT}}},
        {"de", "", capsLock, U'\u00FC', Stroke{KEY_LEFTBRACE, {KEY_LEFTSHIFT}}},
        {"de", "", capsLock, U'\u00DC', Stroke{KEY_LEFTBRACE, {}}},
        {"de", "", capsLock, U'\u00DF', std::nullopt},  // its key gives ẞ now: a lift (below)
        {"fr", "", capsLock, U'\u00C9', Stroke{KEY_2, {}}},
        {"fr", "", capsLock, U'\u00E9', std::nullopt},
        // Caps Lock not told: no letter, since it may be either.
        {"us", "", capsUnknown, U'a', std::nullopt},
        {"us", "", capsUnknown, U'A', std::nullopt},
        {"us", "", capsUnknown, U'1', Stroke{KEY_1, {}}},
        {"us", "", capsUnknown, U' ', Stroke{KEY_SPACE, {}}},
        // Num Lock on or not told: digits from the main rows.
        {"us", "", numLock, U'1', Stroke{KEY_1, {}}},
        {"fr", "", numLock, U'1', Stroke{KEY_1, {KEY_LEFTSHIFT}}},
        {"us", "", numUnknown, U'7', Stroke{KEY_7, {}}},
        {"us", "", numUnknown, U'a', Stroke{KEY_A, {}}},
        // Shift Lock (Caps Lock's key, which the Caps Lock light then shows).
        {"us", "caps:shiftlock", noLock, U'a', Stroke{KEY_A, {}}},
        {"us", "caps:shiftlock", capsLock, U'a', std::nullopt},
        {"us", "caps:shiftlock", capsLock, U'A', Stroke{KEY_A, {}}},
        {"us", "caps:shiftlock", capsLock, U'!', Stroke{KEY_1, {}}},
        {"us", "caps:shiftlock", capsUnknown, U'1', std::nullopt},
        // Two layouts: the active one's keys, or where it is not told only keys both agree on.
        {"us,de", "", noLock, U'z', Stroke{KEY_Z, {}}},
        {"us,de", "", noLock, U'\u00FC', std::nullopt},
        {"us,de", "", secondLayout, U'z', Stroke{KEY_Y, {}}},
        {"us,de", "", secondLayout, U'y', Stroke{KEY_Z, {}}},
        {"us,de", "", secondLayout, U'\u00FC', Stroke{KEY_LEFTBRACE, {}}},
        {"us,de", "", secondLayout, U'@', Stroke{KEY_Q, {KEY_RIGHTALT}}},  // AltGr there, Alt in us
        {"us,de", "", secondLayoutCapsLock, U'z', Stroke{KEY_Y, {KEY_LEFTSHIFT}}},
        {"us,de", "", layoutUnknown, U'a', Stroke{KEY_A, {}}},
        {"us,de", "", layoutUnknown, U'z', std::nullopt},
        {"us,de", "", layoutUnknown, U'\u00FC', std::nullopt},
        {"us,de", "", layoutUnknown, U'@', std::nullopt},
        {"de,fr", "", secondLayout, U'a', Stroke{KEY_Q, {}}},
        {"de,fr", "", KeymapState{2, false, false}, U'z', Stroke{KEY_Y, {}}},  // counted round: de again
    };
    for (const auto& row : rows) {
        const auto keys = layout(row.layouts, row.options, row.state);
        ASSERT_TRUE(keys) << row.layouts;
        EXPECT_EQ(keys->strokeFor(row.character), row.stroke)
            << describe(row.layouts, row.options, row.state) << " U+" << std::hex
            << static_cast<std::uint32_t>(row.character);
    }
    EXPECT_FALSE(KeyboardLayout::fromKeymap("not a keymap"));
}

TEST(KeyboardLayoutTest, ALockThatKeepsACharacterFromArrivingIsStruckOffForTheText) {
    struct Row {
        const char* layouts;
        const char* options;
        KeymapState state;
        std::string text;
        bool typed;                         // at all
        std::optional<std::vector<int>> lift;  // the lock keys struck around it
    };
    const std::vector<Row> rows = {
        {"us", "", capsLock, "Hello World", true, std::nullopt},      // Shift does it
        {"fr", "", capsLock, "l'\u00E9t\u00E9", true, std::vector<int>{KEY_CAPSLOCK}},
        {"de", "", capsLock, "Stra\u00DFe", true, std::vector<int>{KEY_CAPSLOCK}},
        {"us,de", "", secondLayoutCapsLock, "\u00DF", true, std::vector<int>{KEY_CAPSLOCK}},
        {"us", "caps:shiftlock", capsLock, "hello", true, std::vector<int>{KEY_CAPSLOCK}},
        {"us", "", capsUnknown, "Hello", false, std::nullopt},  // not told: nothing to strike
        {"us", "", noLock, "Gr\u00FC\u00DFe", false, std::nullopt},
        {"de", "", numLock, "Gr\u00FC\u00DFe 42", true, std::nullopt},
        {"us", "", capsLock, "", true, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(describe(row.layouts, row.options, row.state) + " \"" + row.text + "\"");
        const auto keys = layout(row.layouts, row.options, row.state);
        ASSERT_TRUE(keys);
        EXPECT_EQ(keys->canType(row.text), row.typed);
        const auto lift = keys->liftFor(row.text);
        ASSERT_EQ(lift.has_value(), row.lift.has_value());
        if (!lift) continue;
        EXPECT_EQ(lift->lockKeys, *row.lift);
        // With the lock off, every character has its key.
        for (const char32_t c : QString::fromStdString(row.text).toUcs4()) EXPECT_TRUE(lift->layout->strokeFor(c));
    }
}

TEST(KeyboardLayoutTest, ACommandTakesTheKeyThatTypesItsLetterAloneWithNoLockOn) {
    struct Row {
        const char* layouts;
        KeymapState state;
        char32_t letter;
        std::optional<int> key;
    };
    const std::vector<Row> rows = {
        {"us", noLock, U'v', KEY_V},
        {"us", capsLock, U'v', KEY_V},         // not Shift+V, which Caps Lock would want for "v"
        {"us", capsUnknown, U'v', KEY_V},
        {"us", noLock, U'\r', KEY_ENTER},
        {"us", noLock, U'V', std::nullopt},  // only with Shift
        {"fr", capsLock, U'a', KEY_Q},
        {"us,de", secondLayout, U'z', KEY_Y},
        {"us,de", layoutUnknown, U'z', std::nullopt},
        {"us,de", layoutUnknown, U'v', KEY_V},
    };
    for (const auto& row : rows) {
        const auto keys = layout(row.layouts, "", row.state);
        ASSERT_TRUE(keys);
        const auto stroke = keys->commandStrokeFor(row.letter);
        EXPECT_EQ(stroke ? std::optional<int>(stroke->key) : std::nullopt, row.key)
            << describe(row.layouts, "", row.state) << " U+" << std::hex << static_cast<std::uint32_t>(row.letter);
        if (stroke) EXPECT_TRUE(stroke->modifiers.empty());
    }
}

}  // namespace
