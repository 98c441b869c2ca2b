/*
 * Tests the ways of turning CTC output into text: joining token ids, greedy decoding and beam
 * search with or without a language model. Frames are rows of log scores, one column per token id,
 * and framesFor builds rows with a single clear winner. Tables cover merging, blanks and odd
 * input; separate tests show where beam search departs from the greedy result and that array input
 * decodes as expected.
 */
#include "ombrisonic/vocabulary/CtcBeamSearch.h"
#include "ombrisonic/vocabulary/CtcDecoding.h"

#include "platform/ml/MultiArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ombrisonic {
namespace {

constexpr float negInf = -std::numeric_limits<float>::infinity();

// One frame per best token: 0 on the token, -5 elsewhere.
CtcLogProbs framesFor(const std::vector<std::int64_t>& best, std::size_t width) {
    CtcLogProbs frames;
    for (const auto id : best) {
        // An id is used as a column index and must be below width, so width has to leave room for
        // the blank.
        std::vector<float> row(width, -5.0f);
        row[static_cast<std::size_t>(id)] = 0.0f;
        frames.push_back(row);
    }
    return frames;
}

// The mark "▁" starts a word and decodes to a space. Id 3 is a mark on its own, and id 4 ends in a
// new line to show what trimming leaves in place.
const CtcVocabulary pieces{{0, "▁hel"}, {1, "lo"}, {2, "▁world"}, {3, "▁"}, {4, "x\n"}};

TEST(DecodeCtcTokenIds, Table) {
    struct Case {
        std::vector<std::int64_t> ids;
        std::string expected;
    } const cases[] = {
        {{0, 1, 2}, "hello world"},
        {{}, ""},
        {{3, 3, 0}, "hel"},          // leading marks never give leading spaces
        {{0, 3, 3, 2}, "hel   world"},  // two "▁" pieces: two spaces inside
        {{0, 99, 1}, "hello"},       // unknown id skipped
        {{0, 4}, "helx\n"},          // a new line is not trimmed
    };
    // In {0, 3, 3, 2} the two lone marks and the one in "▁world" each give a space, so three stand
    // between the words.
    for (const auto& c : cases) EXPECT_EQ(decodeCtcTokenIds(c.ids, pieces), c.expected);
}

TEST(CtcGreedyDecode, Table) {
    const CtcVocabulary letters{{0, "▁a"}, {1, "b"}};
    struct Case {
        CtcLogProbs frames;
        std::string expected;
    } const cases[] = {
        {{}, ""},
        {framesFor({2, 2}, 3), ""},
        {framesFor({0, 0, 2, 0, 1, 1}, 3), "a ab"},      // the blank separates the two runs of a
        {{{}, {0, -1, -1}, {}, {0, -1, -1}}, "a"},        // empty frames do not reset the previous best
        {framesFor({0, 5, 0}, 6), "a a"},                 // an unknown id still counts as the previous best
        {{{-1, -1, -1}}, "a"},                            // ties: lowest index
    };
    // With blank 2, the ids 0 0 2 0 1 1 collapse to 0, 0, 1: repeats merge first, then the blank
    // goes. That joins to "▁a▁ab" and reads "a ab".
    for (const auto& c : cases) EXPECT_EQ(ctcGreedyDecode(c.frames, letters, 2), c.expected);
}

TEST(CtcGreedyDecode, ArrayFormReadsFirstBatchItem) {
    const CtcVocabulary letters{{0, "▁a"}, {1, "b"}};
    platform::ml::MultiArray array({2, 3, 3}, platform::ml::DataType::float32);
    // Three frames of three scores for the first batch item. Their best ids are 0, 1 and 2, and
    // the last is the blank, which leaves "ab".
    const float values[] = {negInf, negInf, negInf, -1, 0, -1, -1, -1, 0};
    for (int i = 0; i < 9; ++i) array.setValue(i, values[i]);
    for (int i = 9; i < 18; ++i) array.setValue(i, i == 9 ? 5.0 : 0.0);  // second item is ignored
    EXPECT_EQ(ctcGreedyDecode(array, letters, 2), "ab");  // all −∞ frame chooses token 0
}

TEST(LogAddExp, Table) {
    // Minus infinity stands for probability zero, so the other operand must come back exactly,
    // which is why these two lines compare without tolerance.
    EXPECT_EQ(logAddExp(negInf, 2.0f), 2.0f);
    EXPECT_EQ(logAddExp(3.0f, negInf), 3.0f);
    EXPECT_FLOAT_EQ(logAddExp(0.0f, 0.0f), std::log(2.0f));
    // Adds probabilities, not logs: 0.25 + 0.5 = 0.75.
    EXPECT_FLOAT_EQ(logAddExp(std::log(0.25f), std::log(0.5f)), std::log(0.75f));
}

TEST(CtcBeamSearch, WithoutModelTable) {
    const CtcVocabulary letters{{0, "▁a"}, {1, "b"}, {2, "c"}};
    struct Case {
        const char* name;
        CtcLogProbs frames;
        // Listed as beam, candidates, blank, but ctcBeamSearch takes the blank before the
        // candidates; mind the order when adding a case.
        std::int64_t beam, candidates, blank;
        std::string expected;
    } const cases[] = {
        {"no frames", {}, 8, 4, 3, ""},
        {"empty first frame", {{}}, 8, 4, 3, ""},
        {"plain path", framesFor({0, 3, 1, 2}, 4), 8, 4, 3, "abc"},
        {"repeat without blank merges", framesFor({0, 0}, 4), 8, 4, 3, "a"},
        {"repeat after blank doubles", framesFor({0, 3, 0}, 4), 8, 4, 3, "a a"},
        {"beam width 0", framesFor({0, 1}, 4), 0, 4, 3, ""},
        {"negative beam acts as 0", framesFor({0, 1}, 4), -2, 4, 3, ""},
        {"no candidates", framesFor({0, 1}, 4), 8, 0, 3, ""},
        {"negative candidates act as 0", framesFor({0, 1}, 4), 8, -1, 3, ""},
        {"blank id out of range", framesFor({0, 3, 0}, 4), 8, 4, 9, "a a"},  // id 3 is a token now
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ctcBeamSearch(c.frames, letters, std::nullopt, c.beam, 1.0f, 5.0f, c.blank, c.candidates),
                  c.expected)
            << c.name;
    }
}

TEST(CtcBeamSearch, SumsAlignmentsUnlikeGreedy) {
    // Blank wins each frame, but the three alignments of "a" together (0.64) beat "" (0.36).
    const CtcVocabulary letters{{0, "▁a"}, {1, "▁b"}};
    // Over two frames the empty text has 0.6 × 0.6 = 0.36. The "a" collects 0.4 × 0.4 + 0.4 × 0.6
    // + 0.6 × 0.4 = 0.64, though greedy decoding sees the blank win both times.
    const CtcLogProbs frames{{std::log(0.4f), std::log(0.001f), std::log(0.6f)},
                             {std::log(0.4f), std::log(0.001f), std::log(0.6f)}};
    EXPECT_EQ(ctcGreedyDecode(frames, letters, 2), "");
    EXPECT_EQ(ctcBeamSearch(frames, letters, std::nullopt, 8, 0, 0, 2, 2), "a");
}

TEST(CtcBeamSearch, LanguageModelScoresCompletedWords) {
    // Acoustically "cat" beats "cot" slightly; the bigram after "the" prefers "cot".
    const CtcVocabulary vocab{{0, "▁the"}, {1, "▁c"}, {2, "at"}, {3, "ot"}};
    // Column 4 is the blank. The first three frames settle "▁the", blank, "▁c"; only the last is
    // close, with 0.55 for "at" against 0.45 for "ot".
    const CtcLogProbs frames{{0, -9, -9, -9, -9},
                             {-9, -9, -9, -9, 0},
                             {-9, 0, -9, -9, -9},
                             {-9, -9, std::log(0.55f), std::log(0.45f), -9}};
    EXPECT_EQ(ctcBeamSearch(frames, vocab, std::nullopt, 8, 1.0f, 0, 4, 4), "the cat");

    ARPALanguageModel model;
    model.unigrams["the"] = {-1, 0};
    model.unigrams["cat"] = {-3, 0};
    model.unigrams["cot"] = {-3, 0};
    // These entries are set directly as natural logs. For "cat" there is no bigram, so it costs ln
    // 0.55 - 3, about -3.60, against ln 0.45 - 0.5, about -1.30, for "cot". The last word must be
    // scored as well, although no new word follows it.
    model.bigrams["the"]["cot"] = {-0.5f, 0};
    EXPECT_EQ(ctcBeamSearch(frames, vocab, model, 8, 1.0f, 0, 4, 4), "the cot");
    // With weight 0 the model changes nothing.
    EXPECT_EQ(ctcBeamSearch(frames, vocab, model, 8, 0.0f, 0, 4, 4), "the cat");
}

TEST(CtcBeamSearch, ArrayFormMatchesNestedForm) {
    const CtcVocabulary letters{{0, "▁a"}, {1, "b"}};
    platform::ml::MultiArray array({1, 3, 3}, platform::ml::DataType::float32);
    // The best ids per frame are 0, 2 and 1, with 2 as the blank, so the text is "ab".
    const float values[] = {0, -5, -5, -5, -5, 0, -5, 0, -5};
    for (int i = 0; i < 9; ++i) array.setValue(i, values[i]);
    EXPECT_EQ(ctcBeamSearch(array, letters, std::nullopt, 4, 1, 0, 2, 3), "ab");
}

}  // namespace
}  // namespace ombrisonic
