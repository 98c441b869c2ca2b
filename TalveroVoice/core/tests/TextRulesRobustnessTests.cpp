/*
 * Throws random text at the cleanup, interpretation, correction and number rules and checks bounds
 * that should hold for any input, not exact output. One generator with a fixed seed drives all the
 * rounds, so a run can be repeated.
 */
#include "talvero/LearnedCorrection.h"
#include "talvero/NumberWords.h"
#include "talvero/TextCleanup.h"
#include "talvero/TranscriptInterpretation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Words the rules react to, glued with separators and stray bytes (malformed UTF-8 included).
std::string randomTranscript(std::mt19937& random, std::size_t pieces) {
    static const std::vector<std::string> parts{
        "um",     "uh-huh", "twenty", "one",   "hundred", "und",    "zwanzig", "period", "new line", "comma",
        "hey",    "talvero", "the",   "The",   "I mean",  ",",      ".",       "!",      "…",        "\n",
        "\n\n\n", "  ",     "\t",     "ähm",   "ß",       "e\u0301", "\xff",   "\xc3",   "$1",       "\\",
        "'",      "-",      "’",      "Jon",   "🙂",      "\u2028", "\u00a0", "neuer absatz", "stopp", "x"};
    std::string text;
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    std::uniform_int_distribution<int> space(0, 2);
    for (std::size_t i = 0; i < pieces; ++i) {
        text += parts[pick(random)];
        if (space(random) != 0) text += ' ';
    }
    return text;
}

TEST(TextRulesRobustnessTest, AnyInputGivesAResult) {
    std::mt19937 random(20261216);
    // One replacement looks like a group reference and another is empty, which takes its word out.
    const std::vector<talvero::VocabularyRule> vocabulary{{"the", "$0 \\1", true}, {"um", "", true}, {"…", "x", true}};
    for (int round = 0; round < 300; ++round) {
        const std::string text = randomTranscript(random, 1 + static_cast<std::size_t>(round % 60));
        for (auto mode : talvero::allCleanupModes()) {
            const auto cleaned = talvero::cleanTranscript(text, mode, {}, vocabulary, round % 2 == 0);
            // Vocabulary can make text longer: "the", 3 bytes, becomes the 5 bytes of "$0 \1". The
            // added 8 leaves room for very short texts.
            EXPECT_LE(cleaned.size(), text.size() * 4 + 8);
        }
        // The two flags pass through all four combinations within the first four rounds.
        const auto interpreted = talvero::interpretTranscript(text, round % 2 == 0, round % 3 == 0);
        // An action may come only with empty text.
        EXPECT_TRUE(interpreted.text.empty() || !interpreted.action);
        EXPECT_LE(talvero::diffCorrections(text, randomTranscript(random, 20), 3).size(), 3U);
        EXPECT_FALSE(talvero::convertNumberWords(text).empty() && !text.empty());
    }
}

}  // namespace
