/*
 * Follows text on its way to the model: splitting into chunks, normalising and tagging with the
 * language, mapping characters to padded ids with a mask, and packing numbers into tensors. The
 * chunker and normaliser are checked through static functions with tables of exact results,
 * whereas encoding needs a processor built from an index table. The tensor tests check that value
 * counts match shapes and that extraction yields floats whatever the stored type.
 */
#include "ombrisonic/tts/supertonic3/Supertonic3MultiArray.h"
#include "ombrisonic/tts/supertonic3/Supertonic3UnicodeProcessor.h"
#include "platform/ml/MultiArray.h"

#include "Supertonic3TestSupport.h"

#include <limits>

namespace ombrisonic {
namespace {

using P = Supertonic3UnicodeProcessor;
using Chunks = std::vector<std::string>;
using supertonic3test::errorOf;

// Pieces are joined while they fit: "abc def gh" has 10 characters, and adding " ij" would make
// 13, over the limit of 12. Sentences are tried first, then commas, then words, and a single word
// over the limit stays whole. Paragraphs are never joined, even when both would fit.
TEST(Supertonic3ChunkerTest, GoldenTable) {
    const std::string eleven = "abcdefghijk";
    const struct {
        std::string text;
        // Counted in characters, not bytes: "Ça été très" fits a limit of 11 although it takes 15
        // bytes in UTF-8.
        std::int64_t maxLength;
        Chunks chunks;
    } rows[] = {
        {"   ", 10, {}},
        {"", 10, {}},
        {"abcdefghij", 10, {"abcdefghij"}},
        {"abc def gh ij", 12, {"abc def gh", "ij"}},
        {"Dr. Ink arrived. He sat down.", 20, {"Dr. Ink arrived.", "He sat down."}},
        {"It costs 1,000 dollars, perhaps more", 30, {"It costs 1,000 dollars", "perhaps more"}},
        {"aaaa,b,cccccccccc", 10, {"aaaa, b", "cccccccccc"}},
        {"supercalifragilistic is long", 10, {"supercalifragilistic", "is long"}},
        {"One.\n \nTwo.", 100, {"One.", "Two."}},
        {"  A b.\n\n\n  \n C d.  ", 100, {"A b.", "C d."}},
        {"Hi there. Mr. Smith came. Bye now!", 12, {"Hi there.", "Mr. Smith", "came.", "Bye now!"}},
        {"x,1,2,y", 3, {"x", "1,2", "y"}},
        {",1 and 2,", 4, {"1", "and", "2"}},
        {"Ça été très ça été très", 11, {"Ça été très", "ça été très"}},
    };
    for (const auto& row : rows) EXPECT_EQ(P::chunkText(row.text, row.maxLength), row.chunks) << row.text;
}

TEST(Supertonic3ChunkerTest, Splitters) {
    // The blank after a sentence stays with it, and the full stop of "Dr." ends nothing.
    EXPECT_EQ(P::splitSentences("Dr. Ink arrived. He sat down."), (Chunks{"Dr. Ink arrived. ", "He sat down."}));
    EXPECT_EQ(P::splitSentences("no end"), (Chunks{"no end"}));
    EXPECT_EQ(P::splitSentences("See Ph.D. now"), (Chunks{"See Ph.D. now"}));
    EXPECT_EQ(P::splitSentences("Wait!  Go?\nOk"), (Chunks{"Wait!  ", "Go?\n", "Ok"}));
    // The comma itself is dropped but the blank after it stays. A comma is kept only between two
    // digits, so one at either edge of the text splits and leaves an empty piece.
    EXPECT_EQ(P::splitAtCommas("It costs 1,000 dollars, perhaps more"),
              (Chunks{"It costs 1,000 dollars", " perhaps more"}));
    EXPECT_EQ(P::splitAtCommas(",5"), (Chunks{"", "5"}));
    EXPECT_EQ(P::splitAtCommas("5,"), (Chunks{"5", ""}));
    EXPECT_EQ(P::splitAtCommas("\u0663,\u0664"), (Chunks{"\u0663,\u0664"}));  // Arabic-Indic digits
    EXPECT_EQ(P::splitParagraphs("a\n\nb\nc"), (Chunks{"a", "b\nc"}));
}

// Compatibility decomposition turns "é" into "e" plus U+0301 and one half into 1, U+2044, 2. A
// full stop is added unless the text is empty or already ends in punctuation, a closing quote or a
// closing bracket. Blanks before an apostrophe go too, hence "It's'x'".
TEST(Supertonic3NormaliserTest, GoldenTable) {
    const std::pair<std::string, std::string> rows[] = {
        {"Hello world", "<en>Hello world.</en>"},
        {"Is it?", "<en>Is it?</en>"},
        {"", "<en></en>"},
        {"He said \u201Cyes\u201D", "<en>He said \"yes\"</en>"},
        {"Meet me @ home, i.e., now", "<en>Meet me at home, that is, now.</en>"},
        {"e.g., this", "<en>for example, this.</en>"},
        {"a \u2014 b_c [d] e/f #1 \u2192 g", "<en>a - b c d e f 1 g.</en>"},
        {"Rock \U0001F680\u2665 on \u00A9 \\ now !", "<en>Rock on now!</en>"},
        {"It''s \u2018\u2018x\u2019\u2019", "<en>It's'x'</en>"},
        {"end ,", "<en>end,</en>"},
        {"\uFB01ne \u00BD", "<en>fine 1\u20442.</en>"},
        {"caf\u00E9", "<en>cafe\u0301.</en>"},
        {"\u300C\u306F\u3044\u300D", "<en>\u300C\u306F\u3044\u300D</en>"},
        {"  tabs\t\tand\nlines  ", "<en>tabs and lines.</en>"},
    };
    for (const auto& [text, normalized] : rows) EXPECT_EQ(P::preprocessText(text, "en"), normalized) << text;
    // The language isn't checked at this stage; encode is where an unknown one is refused.
    EXPECT_EQ(P::preprocessText("x", "zz"), "<zz>x.</zz>");
}

TEST(Supertonic3EncoderTest, IdsMasksAndLanguages) {
    // Each ASCII character maps to twice its code, so expected ids can be worked out from the
    // character.
    std::vector<std::int64_t> indexer(128);
    for (std::size_t i = 0; i < indexer.size(); ++i) indexer[i] = static_cast<std::int64_t>(i) * 2;
    const P processor(indexer);
    const auto encoded = processor.encode({"Hi \u00E9"}, {"en"});
    ASSERT_EQ(encoded.textIds.size(), 1u);
    const auto& ids = encoded.textIds[0];
    ASSERT_EQ(ids.size(), 128u);
    // "<en>Hi e\u0301.</en>": 15 scalars; U+0301 is past the indexer.
    EXPECT_EQ(ids[0], '<' * 2);
    EXPECT_EQ(ids[4], 'H' * 2);
    EXPECT_EQ(ids[7], 'e' * 2);
    EXPECT_EQ(ids[8], -1);
    EXPECT_EQ(ids[14], '>' * 2);
    // Padding has id 0, while a character without an entry has -1; the mask still counts the
    // latter as text.
    EXPECT_EQ(ids[15], 0);
    ASSERT_EQ(encoded.textMask[0].size(), 1u);
    const auto& mask = encoded.textMask[0][0];
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 1.0f), 15);
    EXPECT_EQ(mask[14], 1.0f);
    EXPECT_EQ(mask[15], 0.0f);

    // With tags and full stop this makes 4 + 200 + 1 + 5 = 210 characters, cut to 128, so the
    // closing tag is lost.
    const auto longText = processor.encode({std::string(200, 'a')}, {"ko"});
    EXPECT_EQ(std::count(longText.textMask[0][0].begin(), longText.textMask[0][0].end(), 1.0f), 128);
    EXPECT_EQ(longText.textIds[0][127], 'a' * 2);

    // One unsupported language fails the whole batch, even after a valid entry.
    const auto unsupported = errorOf([&] { processor.encode({"a", "b"}, {"en", "xx"}); });
    EXPECT_EQ(unsupported.errorCase(), Supertonic3Error::Case::unsupportedLanguage);
    EXPECT_EQ(unsupported.subject(), "xx");
    EXPECT_EQ(P::lengthToMask({0, 3}, 4), (std::vector<std::vector<float>>{{0, 0, 0, 0}, {1, 1, 1, 0}}));
}

TEST(Supertonic3MultiArrayTest, CountsMustFitTheShape) {
    const float three[] = {1, 2, 3};
    const auto error = errorOf([&] { Supertonic3MultiArray::makeFloat32(three, {1, 4}); });
    EXPECT_EQ(error.errorDescription(),
              "Supertonic3 makeFloat32 tensor shape mismatch: expected 4 (shape [1, 4]), got 3");
    const std::int32_t one[] = {7};
    // An empty shape has a product of 1 and so takes exactly one value.
    const auto scalar = Supertonic3MultiArray::makeInt32(one, {});
    EXPECT_EQ(scalar->count(), 1);
    EXPECT_EQ(errorOf([&] { Supertonic3MultiArray::makeInt32(one, {-1}); }).subject(), "makeInt32");
    // Four times this is 2^64 - 4, beyond the signed 64-bit range, so the product has to be
    // checked for overflow.
    const auto huge = std::numeric_limits<std::int64_t>::max() / 2;
    EXPECT_EQ(errorOf([&] { Supertonic3MultiArray::makeFloat32(three, {huge, 4}); }).errorCase(),
              Supertonic3Error::Case::invalidTensorShape);

    const auto floats = Supertonic3MultiArray::makeFloat32(three, {3});
    EXPECT_EQ(Supertonic3MultiArray::extractFloats(*floats), (std::vector<float>{1, 2, 3}));
    platform::ml::MultiArray doubles({2}, platform::ml::DataType::float64);
    // Element 0 is left unwritten and expected as 0, so new arrays must start zeroed.
    doubles.data<double>()[1] = 2.5;
    EXPECT_EQ(Supertonic3MultiArray::extractFloats(doubles), (std::vector<float>{0, 2.5f}));
    platform::ml::MultiArray halves({2}, platform::ml::DataType::float16);
    EXPECT_EQ(Supertonic3MultiArray::extractFloats(halves), (std::vector<float>{0, 0}));
}

}  // namespace
}  // namespace ombrisonic
