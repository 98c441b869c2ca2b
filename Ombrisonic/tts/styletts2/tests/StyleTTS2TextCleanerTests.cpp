/*
 * Checks the StyleTTS2 text cleaner, a chunk-size constant and the error messages against literal
 * expected values. The cleaner tests first pin positions in the symbol table, then run encode() on
 * short strings whose ids follow from those positions. The tests share no state, so they can run
 * in any order.
 */
#include "ombrisonic/tts/styletts2/StyleTTS2Constants.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Error.h"
#include "ombrisonic/tts/styletts2/StyleTTS2TextCleaner.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombrisonic {
namespace {

namespace C = StyleTTS2TextCleaner;
using Ids = std::vector<std::int32_t>;

TEST(StyleTTS2TextCleanerTest, TableHoldsOneSymbolPerCharacter) {
    // Fixed positions catch an inserted or moved symbol, which would shift the later ids. For
    // example, "A" at 17 and "z" at 68 leave exactly 52 places for the two alphabets, so "h"
    // becomes 17 + 26 + 7 = 50.
    EXPECT_EQ(C::vocabularySize(), 177u);
    EXPECT_EQ(C::dictionary().size(), 177u);
    EXPECT_EQ(C::symbols()[0], "$");
    EXPECT_EQ(C::symbols()[16], " ");
    EXPECT_EQ(C::symbols()[17], "A");
    EXPECT_EQ(C::symbols()[68], "z");
    EXPECT_EQ(C::symbols()[69], "\u0251");
    EXPECT_EQ(C::symbols()[156], "\u02C8");
    EXPECT_EQ(C::symbols()[168], "\u02DE");
    EXPECT_EQ(C::symbols()[176], "\u1D7B");
}

TEST(StyleTTS2TextCleanerTest, EncodesKnownCharactersAndDropsTheRest) {
    // Matching is by whole character, not by scalar: an apostrophe with U+0329 gives the single id
    // 174, while a bare apostrophe gives 175. With pad set, one 0 leads the result, even for empty
    // text.
    const struct {
        const char* text;
        bool pad;
        Ids ids;
    } rows[] = {
        {"h\u0259", true, {0, 50, 83}},
        {"h\u0259", false, {50, 83}},
        {"", true, {0}},
        {"a b", false, {43, 16, 44}},
        {"'\u0329", false, {174}},
        {"'", false, {175}},
        {"\u1D7B", false, {176}},
        {"\u2014\u2026\u201C\u201D", false, {9, 10, 14, 15}},
        // Digits, "(", an emoji and schwa with a combining tilde have no id.
        {"1(\U0001F600\u0259\u0303a", false, {43}},
    };
    // The streamed text names the failing row, since all rows share this one assertion.
    for (const auto& row : rows) EXPECT_EQ(C::encode(row.text, row.pad), row.ids) << row.text;
}

TEST(StyleTTS2TextCleanerTest, ComparesCharactersInCanonicalForm) {
    // "c" + combining cedilla is the table's "ç" (id 78).
    EXPECT_EQ(C::encode("c\u0327", false), Ids{78});
}

TEST(StyleTTS2ConstantsTest, ChunkBudgetFitsTheLargestBucketWithThePad) {
    // 255 characters plus the one leading pad id make 256, the largest bucket quoted in the
    // messages below.
    EXPECT_EQ(StyleTTS2Constants::maxPhonemeChunkChars, 255);
}

TEST(StyleTTS2ErrorTest, Messages) {
    const std::pair<StyleTTS2Error, const char*> rows[] = {
        {StyleTTS2Error::modelFileNotFound("a.onnx"), "StyleTTS2 model file not found: a.onnx"},
        {StyleTTS2Error::corruptedModel("a", "bad"), "StyleTTS2 model appears corrupted: a (bad)"},
        {StyleTTS2Error::downloadFailed("x"), "StyleTTS2 download failed: x"},
        {StyleTTS2Error::unsupportedReferenceAudio("x"), "StyleTTS2 reference audio could not be loaded: x"},
        {StyleTTS2Error::textTooLong(300, 256), "Text produced 300 tokens; StyleTTS2 max bucket holds 256."},
        {StyleTTS2Error::noBucketAvailable(257),
         "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256)."},
        {StyleTTS2Error::phonemizationFailed("x"), "StyleTTS2 phonemization failed: x"},
        {StyleTTS2Error::inferenceFailed("decoder_pre", "boom"), "StyleTTS2 decoder_pre inference failed: boom"},
        {StyleTTS2Error::invalidTensorShape("bert.d_en", "[1, C, 64]", "[1, 512, 60]"),
         "StyleTTS2 bert.d_en tensor shape mismatch: expected [1, C, 64], got [1, 512, 60]"},
        {StyleTTS2Error::notInitialized(), "StyleTTS2 manager has not been initialized. Call initialize() first."},
    };
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    for (const auto& [error, message] : rows) EXPECT_STREQ(error.what(), message);
}

}  // namespace
}  // namespace ombrisonic
