/*
 * Checks the clean-up of written text for the voice: symbols, units, ratings and quotes become
 * plain words and marks, accented letters are folded by a table, and a final form is prepared as a
 * prompt. The table of whole inputs tests the stages together, because the output of one is read
 * by the next. The other two tests look at the letter table and the prompt form on their own.
 */
#include "ombrisonic/tts/frontend/TreskoTextNormalizer.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

TEST(TreskoTextNormalizerTest, Table) {
    const std::pair<const char*, const char*> rows[] = {
        {"", ""},
        {" \t\n ", ""},
        {"\u201CHello\u201D", "\"Hello"},
        {"it\u2019s here", "it's here"},
        {"\u2605\u2605\u2605\u2606\u2606", "3 out of 5 stars"},
        {"\u2605\u2605\u2605", "3 stars"},
        // "2.5 stars" from the symbol stage, then the rewriter reads the decimal.
        {"\u2605\u2605\u00BD\u2606\u2606", "2 point 5 stars 0 out of 2 stars"},
        {"\u2606", "0 out of 1 stars"},
        {"It was 1\u00B0C.", "It was 1 degree Celsius."},
        {"20\u00B0F", "20 degrees Fahrenheit"},
        {"30\u00B0Cool", "30 degrees Cool"},
        {"N\u00B05", "Number 5"},
        {"n.\u00BA 3", "number 3"},
        {"an\u00B0", "an degrees"},
        {"Wait\u2026 what", "Wait. what"},
        {"x (y)", "x, y,"},
        {"a ; b", "a, b"},
        {"at 10:30 today", "at ten thirty today"},
        {"the 1990s’ music", "the 1990s' music"},
        {"in the 1990s.", "in the nineteen nineties."},
        {"5 \u20AC", "5 euros"},
        {"\u20AC 5", "\u20AC 5"},
        {"~5 km", "about 5 km"},
        {"*5", "star 5"},
        {"a*5", "a 5"},
        {"x\u00B2 + y\u00B2", "x squared plus y squared"},
        {"10\u207B\u00B3", "10 to the power of minus 3"},
        {"\u00B2", "2"},
        {"H\u2082O", "H2O"},
        {"\u03C0", "pi"},
        {"\u03B1=\u03B2", "alpha equals beta"},
        {"\u03A3 and \u03C2 and \u03A9", "sigma and sigma and omega"},
        {"2\u00D73", "2 times 3"},
        {"\u00B15", "plus or minus 5"},
        {"I \u2764\uFE0F it", "I love it"},
        {"\U0001F44D", ""},
        {"ok \U0001F44D thanks", "ok thanks"},
        {"\u00C5ngstr\u00F6m", "\u00C5ngstr\u00F6m"},
        {"\u0110", "\u0110"},
        {"\u0101", "a"},
        {"\u1EC5 \u00FF \u00CC", "e y I"},
        {"caf\u00E9", "caf\u00E9"},
        {"one\u2014two", "one two"},
        {"say \"hi.\"", "say \"hi."},
        {"it's done.'", "it's done."},
        {"costs $5m. ok", "costs 5 million dollars. ok"},
        {"a\u00A0\u00A0b\r\nc", "a b c"},
    };
    for (const auto& [input, expected] : rows) {
        EXPECT_EQ(TreskoTextNormalizer::normalize(input), expected) << input;
    }
}

TEST(TreskoTextNormalizerTest, FoldTable) {
    EXPECT_EQ(TreskoTextNormalizer::latinFoldTableSize(), 442u);
    EXPECT_EQ(TreskoTextNormalizer::latinFold(U'\u0100'), U'A');
    EXPECT_EQ(TreskoTextNormalizer::latinFold(U'\u1EC5'), U'e');
    EXPECT_EQ(TreskoTextNormalizer::latinFold(U'\u00FF'), U'y');
    // Zero means the table has no entry and the letter is left as it is.
    EXPECT_EQ(TreskoTextNormalizer::latinFold(U'\u00E9'), 0u);
    EXPECT_EQ(TreskoTextNormalizer::latinFold(U'\u0110'), 0u);
    // The first and last runs of the keys.
    for (char32_t c = 0x00FF; c <= 0x010F; ++c) EXPECT_NE(TreskoTextNormalizer::latinFold(c), 0u) << std::hex << static_cast<unsigned>(c);
    // A run of 90 letters without a gap; the check after it shows that the next code point is
    // outside.
    for (char32_t c = 0x1EA0; c <= 0x1EF9; ++c) EXPECT_NE(TreskoTextNormalizer::latinFold(c), 0u) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(TreskoTextNormalizer::latinFold(U'\u1EFA'), 0u);
}

// A prompt pairs the prepared text with a number that depends on its length: 3 for the texts here
// of up to three words, 1 for the one with five.
TEST(TreskoTextNormalizerTest, PromptForm) {
    using Prompt = TreskoTextNormalizer::TextPrompt;
    EXPECT_EQ(TreskoTextNormalizer::prepareTextPrompt("  hello world "), (Prompt{"Hello world.", 3}));
    EXPECT_EQ(TreskoTextNormalizer::prepareTextPrompt("it works!"), (Prompt{"It works!", 3}));
    EXPECT_EQ(TreskoTextNormalizer::prepareTextPrompt("one two three four five"), (Prompt{"One two three four five.", 1}));
    // A full stop is added after a letter, but not after a closing bracket or an exclamation mark.
    EXPECT_EQ(TreskoTextNormalizer::prepareTextPrompt("see (this)"), (Prompt{"See (this)", 3}));
    // The capital form of this letter is two letters, so raising the first letter can make the
    // text longer.
    EXPECT_EQ(TreskoTextNormalizer::prepareTextPrompt("\u00DF"), (Prompt{"SS.", 3}));
    EXPECT_EQ(TreskoTextNormalizer::prepareTextPrompt("a\r\nb\tc"), (Prompt{"A b c.", 3}));
    // Blank text stays empty: it gets no full stop, and there is no first letter to raise.
    EXPECT_EQ(TreskoTextNormalizer::prepareTextPrompt(" \n "), (Prompt{"", 3}));
}

}  // namespace
}  // namespace ombrisonic
