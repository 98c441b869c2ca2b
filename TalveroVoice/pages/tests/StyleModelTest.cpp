/*
 * Pins down how the style preview rewrites a text in each cleanup mode and how a stored mode name
 * is read back. Mode, custom rules and vocabulary go into one static function that returns the
 * finished text, so the tests share no changing state.
 */
#include "talvero/pages/StyleModel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace style_model_tests {

using talvero::CleanupMode;
using talvero::CustomCleanupRules;
using talvero::VocabularyRule;
using talvero::pages::StyleModel;

// One enabled and one disabled entry.
const std::vector<VocabularyRule> kStyleVocabulary{{"launch", "Launch v2", true}, {"Maren", "Marenka", false}};

// Vocabulary applies in each mode, even with all rules off: "Launch v2" appears throughout, while
// the disabled entry leaves "Maren" alone. Light also drops "Um" and "uh", joins repeated words
// and capitalises the new first word.
TEST(StyleModel, PreviewOfTheSampleInEachMode) {
    const std::string sample = StyleModel::kSample;
    // The rules are positional: the second flag removes repeated words and the fifth adds a final
    // period.
    CustomCleanupRules allOff{false, false, false, false, false};
    CustomCleanupRules onlyPeriod{false, false, false, false, true};
    CustomCleanupRules onlyRepeats{false, true, false, false, false};
    const struct {
        CleanupMode mode;
        CustomCleanupRules rules;
        std::string expected;
    } cases[] = {
        {CleanupMode::verbatim, {}, "Um, so, uh, I think the the Launch v2 is ready for Friday. Can you you send the notes to Maren?"},
        {CleanupMode::light, {}, "So, I think the Launch v2 is ready for Friday. Can you send the notes to Maren?"},
        {CleanupMode::advanced, {}, "So, I think the Launch v2 is ready for Friday. Can you send the notes to Maren?"},  // two sentences: no paragraphs
        {CleanupMode::custom, CustomCleanupRules::defaults(), "So, I think the Launch v2 is ready for Friday. Can you send the notes to Maren?"},
        {CleanupMode::custom, allOff, "Um, so, uh, I think the the Launch v2 is ready for Friday. Can you you send the notes to Maren?"},
        {CleanupMode::custom, onlyPeriod, "Um, so, uh, I think the the Launch v2 is ready for Friday. Can you you send the notes to Maren?"},  // ends with "?"
        {CleanupMode::custom, onlyRepeats, "Um, so, uh, I think the Launch v2 is ready for Friday. Can you send the notes to Maren?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StyleModel::previewText(sample, c.mode, c.rules, kStyleVocabulary), c.expected)
            << talvero::rawValue(c.mode);
    }
}

TEST(StyleModel, EdgeTexts) {
    const CustomCleanupRules allOff{false, false, false, false, false};
    const CustomCleanupRules onlyPeriod{false, false, false, false, true};
    for (CleanupMode mode : talvero::allCleanupModes()) {
        EXPECT_EQ(StyleModel::previewText(" \n\t ", mode, CustomCleanupRules::defaults(), kStyleVocabulary), "");
    }
    // Trimming and joining white space is no rule of its own; it happens with all five switched
    // off.
    EXPECT_EQ(StyleModel::previewText("  so   the\tplan  ", CleanupMode::custom, allOff, {}), "so the plan");
    EXPECT_EQ(StyleModel::previewText("so the plan", CleanupMode::custom, onlyPeriod, {}), "so the plan.");
    EXPECT_EQ(StyleModel::previewText("ready?", CleanupMode::custom, onlyPeriod, {}), "ready?");
    // Repeats are matched without regard to case, and the first spelling stays.
    EXPECT_EQ(StyleModel::previewText("The the plan", CleanupMode::light, {}, {}), "The plan");
    // The filler goes together with one of its commas, so no doubled comma is left behind.
    EXPECT_EQ(StyleModel::previewText("Well, you know, it works", CleanupMode::light, {}, {}), "Well, it works");
    // New lines before the fourth and the seventh sentence.
    const std::string paragraphs =
        StyleModel::previewText("One. Two. Three. Four. Five. Six. Seven.", CleanupMode::advanced, {}, {});
    EXPECT_NE(paragraphs.find("\nFour."), std::string::npos) << paragraphs;
    EXPECT_NE(paragraphs.find("\nSeven."), std::string::npos) << paragraphs;
    // Seven sentences split into groups of three, three and one, with a single line break between
    // groups and no blank line.
    EXPECT_EQ(std::count(paragraphs.begin(), paragraphs.end(), '\n'), 2);
}

// Names are matched exactly, so "Light" counts as unknown and falls back to the mode without
// cleanup.
TEST(StyleModel, UnknownStoredModeIsVerbatim) {
    EXPECT_EQ(StyleModel::modeFromRaw("casual"), CleanupMode::verbatim);
    EXPECT_EQ(StyleModel::modeFromRaw("Light"), CleanupMode::verbatim);
    EXPECT_EQ(StyleModel::modeFromRaw("advanced"), CleanupMode::advanced);
}

}  // namespace style_model_tests
