/*
 * Checks how known words get start and end times from per-frame class scores. The whole path runs
 * through align(): units become labels, a forced alignment places the labels on CTC frames, and
 * optional boundary scores then move the word edges. The later tests call the single stages
 * directly with small hand-made scores. CTC frames cover 8 mel frames of 10 ms unless a config
 * says otherwise, which is where most expected times come from.
 */
#include "ombrisonic/asr/cohere/CohereWordAligner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ombrisonic {
namespace {

namespace Aligner = CohereWordAligner;
using CohereAsrConfig::Language;

// Blank "▁" = 0, then the letters a..d as 1..4.
CohereAlignmentTokenizer letters() {
    return CohereAlignmentTokenizer({{"\xE2\x96\x81", 0}, {"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}, {}, "\xE2\x96\x81", "<unk>");
}

// One row per CTC frame: 10 for the given class, 0 for the others.
std::vector<float> oneHot(const std::vector<int>& classes, int64_t vocab) {
    std::vector<float> rows(classes.size() * static_cast<size_t>(vocab), 0.0f);
    // Rows lie one after another, so class c of frame f is at f * vocab + c; with 5 classes, class
    // 2 of frame 1 is element 7.
    for (size_t f = 0; f < classes.size(); ++f) rows[f * static_cast<size_t>(vocab) + static_cast<size_t>(classes[f])] = 10.0f;
    return rows;
}

Aligner::AlignmentResult align(const std::vector<std::string>& units, const std::vector<float>& logits, int64_t vocab,
                               int64_t melFrames, const CohereAlignmentTokenizer& tokenizer = letters(),
                               std::optional<std::vector<float>> boundary = std::nullopt, Aligner::Config config = {},
                               double offset = 0) {
    std::optional<std::span<const float>> boundarySpan;
    // The span borrows from the boundary parameter, which outlives the alignWindow call below.
    if (boundary) boundarySpan = std::span<const float>(*boundary);
    return Aligner::alignWindow("", units, logits, vocab, melFrames, boundarySpan, tokenizer, std::nullopt, offset, config);
}

TEST(CohereWordAligner, UnitsAndScripts) {
    struct SplitCase {
        std::string text;
        bool characters;
        std::vector<std::string> units;
    };
    for (const auto& c : std::vector<SplitCase>{
             {"\xE4\xBB\x8A\xE6\x97\xA5\xE3\x81\xAF", true, {"\xE4\xBB\x8A", "\xE6\x97\xA5", "\xE3\x81\xAF"}},
             {"AI\xE4\xBB\x8A\xE6\x97\xA5", true, {"AI", "\xE4\xBB\x8A", "\xE6\x97\xA5"}},
             {"  New  York\nis\xE3\x80\x80" "big ", false, {"New", "York", "is", "big"}},
             {" \n", false, {}}})
        EXPECT_EQ(Aligner::splitIntoUnits(c.text, c.characters), c.units) << c.text;

    struct ScriptCase {
        std::string text;
        std::optional<Language> language;
        bool characters;
    };
    // Without a language, more than half of the letters must be CJK: 2 of 4 is not enough, 2 of 3
    // is. Digits and punctuation alone give false. A given language decides by itself, whatever
    // the text holds.
    for (const auto& c : std::vector<ScriptCase>{{"\xE4\xBB\x8A\xE6\x97\xA5\xE3\x81\xAF", std::nullopt, true},
                                                 {"AI\xE4\xBB\x8A\xE6\x97\xA5", std::nullopt, false},  // 2 of 4 letters
                                                 {"A\xE4\xBB\x8A\xE6\x97\xA5", std::nullopt, true},
                                                 {"", std::nullopt, false},
                                                 {"123 !", std::nullopt, false},
                                                 {"hello", Language::japanese, true},
                                                 {"\xE4\xBB\x8A", Language::english, false}})
        EXPECT_EQ(Aligner::usesCharacterUnits(c.text, c.language), c.characters) << c.text;
}

TEST(CohereWordAligner, Messages) {
    const auto noSpaceVocab = CohereAlignmentTokenizer({{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}}, {}, "\xE2\x96\x81", "<unk>");
    struct Case {
        std::vector<std::string> units;
        std::vector<float> logits;
        int64_t vocab, melFrames;
        const CohereAlignmentTokenizer* tokenizer;
        std::string message;
        std::vector<Aligner::UnalignedWord> unaligned;
    };
    const auto tokenizer = letters();
    // 16 mel frames make 2 CTC frames, so 4 classes need 8 floats. In the third case "..." has no
    // labels: it is not reported as unaligned, and "c" is numbered 0 although it is the second
    // unit. In the last, one frame split in two gives 2 steps, but "aa" needs 3.
    for (const auto& c : std::vector<Case>{
             {{"a"}, std::vector<float>(7), 4, 16, &tokenizer, "Insufficient CTC logits: expected at least 8 floats, got 7.", {}},
             {{"a"}, std::vector<float>(8), 4, 16, &noSpaceVocab, "Blank id 4 is outside the 4 CTC classes.", {}},
             {{"...", "c", "a"}, std::vector<float>(6), 3, 16, &tokenizer,
              "A CTC label is outside the 3 classes; tokenizer and head do not match.", {{"c", 0}, {"a", 1}}},
             {{"aa"}, oneHot({1}, 5), 5, 8, &tokenizer,
              "1 frames are too few for 2 CTC labels with 1 adjacent repeats, even with each frame split in two.",
              {{"aa", 0}}}}) {
        const auto result = align(c.units, c.logits, c.vocab, c.melFrames, *c.tokenizer);
        EXPECT_EQ(result.alignmentError, c.message);
        EXPECT_EQ(result.unalignedWords, c.unaligned) << c.message;
        EXPECT_TRUE(result.wordTimings.empty());
    }
    // Nothing to align: no message.
    for (const auto& result : {align({"...", "!"}, oneHot({1, 0}, 5), 5, 16), align({"a"}, oneHot({1}, 5), 5, 0),
                               align({"a"}, {}, 0, 16)}) {
        EXPECT_FALSE(result.alignmentError);
        EXPECT_TRUE(result.wordTimings.empty());
    }
}

TEST(CohereWordAligner, SplitsFramesWhenOneShort) {
    // "aa" needs a blank between its labels: 3 steps from 2 frames, each split in two.
    const auto result = align({"aa", "..."}, oneHot({1, 1}, 5), 5, 16);
    EXPECT_FALSE(result.alignmentError);
    ASSERT_EQ(result.wordTimings.size(), 1u);
    EXPECT_EQ(result.wordTimings[0].word, "aa");
    EXPECT_EQ(result.wordTimings[0].startTime, 0.0);
    EXPECT_EQ(result.wordTimings[0].endTime, 0.16);  // steps of 4 mel frames, clamped to the 16 valid
    // The index refers to the units passed in; "..." at index 1 has no labels and so gets no
    // timing.
    EXPECT_EQ(result.timedUnitIndices, (std::vector<int64_t>{0}));
}

TEST(CohereWordAligner, TimesRoundBeforeTheOffset) {
    Aligner::Config config;
    config.subsamplingFactor = 1;
    config.hopDuration = 1.234;
    // blank, a, blank, b, b: "a" spans frame 1, "b" frames 3 to 5, the last clamped to M = 4.
    const auto result = align({"a", "b"}, oneHot({0, 1, 0, 2, 2}, 5), 5, 4, letters(), std::nullopt, config, 30.0);
    ASSERT_EQ(result.wordTimings.size(), 2u);
    // Frame 1 starts at 1.234 s, rounded to 1.23 before 30 is added. The end of "b" is limited to
    // frame 4: 4.936 rounds to 4.94, giving 34.94.
    EXPECT_DOUBLE_EQ(result.wordTimings[0].startTime, 31.23);
    EXPECT_DOUBLE_EQ(result.wordTimings[0].endTime, 32.47);
    EXPECT_DOUBLE_EQ(result.wordTimings[1].startTime, 33.7);
    EXPECT_DOUBLE_EQ(result.wordTimings[1].endTime, 34.94);
    // A token timing here stands for a whole word, marked with a leading U+2581, and carries -1 in
    // place of a vocabulary id.
    EXPECT_EQ(result.tokenTimings[1].token, "\xE2\x96\x81" "b");
    EXPECT_EQ(result.tokenTimings[1].tokenId, -1);
    // A score of 10 against four zeros has the softmax probability 1 / (1 + 4e^-10), about
    // 0.99982.
    EXPECT_NEAR(result.tokenTimings[1].confidence, std::exp(-4 * std::exp(-10.0f)), 1e-6);
}

TEST(CohereWordAligner, BoundaryRefinement) {
    // Two words at CTC frames [8, 16) and [16, 24) of 40 mel frames.
    const auto logits = oneHot({0, 1, 2, 0, 0}, 5);
    // Two values per mel frame, start at 2 * f and end at 2 * f + 1, so 40 frames need 80.
    std::vector<float> boundary(80, -10.0f);
    boundary[2 * 5] = 10.0f;        // a start at 5
    boundary[2 * 19 + 1] = 10.0f;   // an end at 19, past the next start's CTC frame
    boundary[2 * 12] = 10.0f;       // a start at 12, before that end
    boundary[2 * 30 + 1] = 10.0f;   // an end at 30
    const auto refined = align({"a", "b"}, logits, 5, 40, letters(), boundary);
    EXPECT_FALSE(refined.alignmentError);
    ASSERT_EQ(refined.wordTimings.size(), 2u);
    EXPECT_EQ(refined.wordTimings[0].startTime, 0.05);
    // The peaks conflict, an end at 19 against a start at 12, so this pins only the order of the
    // words and not which peak wins.
    EXPECT_GE(refined.wordTimings[1].startTime, refined.wordTimings[0].endTime);
    // The default minimum is 6 mel frames, 0.06 s; the slack absorbs rounding in the subtraction.
    for (const auto& word : refined.wordTimings) EXPECT_GE(word.endTime - word.startTime, 0.06 - 1e-9);

    // One float short: the refinement is skipped and the CTC times stay, 8 frames giving 0.08 s.
    // An alignmentError therefore does not mean that there are no word timings.
    const auto few = align({"a", "b"}, logits, 5, 40, letters(), std::vector<float>(79, 0.0f));
    EXPECT_EQ(few.alignmentError, "Insufficient word boundary logits: expected 80 floats, got 79; the words keep the "
                                  "word timestamp head's times.");
    ASSERT_EQ(few.wordTimings.size(), 2u);
    EXPECT_EQ(few.wordTimings[0].startTime, 0.08);

    Aligner::Config tight;
    // Two words of at least 30 frames need 60, more than the 40 available, so the second word
    // keeps its CTC end at frame 24.
    tight.wordBoundaryMinDurationFrames = 30;
    tight.wordBoundaryWindowFrames = 4;
    const auto infeasible = align({"a", "b"}, logits, 5, 40, letters(), boundary, tight);
    EXPECT_EQ(infeasible.alignmentError,
              "Infeasible word boundary placement: 2 words in 40 spectrogram frames with "
              "`word_boundary_min_duration_frames=30` and `word_boundary_window_frames=4`; the words keep the word "
              "timestamp head's times.");
    EXPECT_EQ(infeasible.wordTimings[1].endTime, 0.24);
}

TEST(CohereWordAligner, ViterbiTiesAndSpans) {
    // Uniform scores: stay wins every tie, and the path ends on the label.
    const auto uniform = Aligner::forcedAlign(std::vector<float>(6, 0.0f), 3, 2, {1}, 0, 1);
    ASSERT_TRUE(uniform);
    EXPECT_EQ(uniform->path, (std::vector<int64_t>{1, 1, 1}));
    EXPECT_EQ(uniform->stepScores, (std::vector<float>{0, 0, 0}));
    // Refusals: blank as a label, too many labels, too few scores, bad repeat.
    EXPECT_FALSE(Aligner::forcedAlign(std::vector<float>(6, 0.0f), 3, 2, {0}, 0, 1));
    // Equal neighbours need a blank between them: 1, blank, 1 takes three steps, so two frames are
    // refused and three are enough.
    EXPECT_FALSE(Aligner::forcedAlign(std::vector<float>(4, 0.0f), 2, 2, {1, 1}, 0, 1));
    EXPECT_TRUE(Aligner::forcedAlign(std::vector<float>(6, 0.0f), 3, 2, {1, 1}, 0, 1));
    EXPECT_FALSE(Aligner::forcedAlign(std::vector<float>(5, 0.0f), 3, 2, {1}, 0, 1));
    EXPECT_FALSE(Aligner::forcedAlign(std::vector<float>(6, 0.0f), 3, 2, {1}, 0, 0));

    // Spans are half-open: {1, 1, 3} covers steps 1 and 2. Blanks are left out, and the later run
    // of label 1 stays a span of its own.
    EXPECT_EQ(Aligner::labelSpans({0, 1, 1, 0, 2, 2, 2, 0, 1}, 0),
              (std::vector<Aligner::LabelSpan>{{1, 1, 3}, {2, 4, 7}, {1, 8, 9}}));
    // Each row is normalized by itself: the equal scores 1, 1 give one half each, and the second
    // row sums to 1.
    const auto logProbs = Aligner::logSoftmax(std::vector<float>{1, 1, 3, 0}, 2, 2);
    EXPECT_NEAR(logProbs[0], std::log(0.5f), 1e-6);
    EXPECT_NEAR(std::exp(logProbs[2]) + std::exp(logProbs[3]), 1.0f, 1e-6);
}

TEST(CohereWordAligner, RefinementKeepsOrderAndDuration) {
    // 41 entries, because an edge may fall on any of the positions 0 to 40, the end of the last
    // frame included.
    std::vector<double> start(41, -10.0), end(41, -10.0);
    start[10] = 0;
    end[12] = 0;  // too short after 10: the first word starts earlier to keep the end at 12
    start[14] = 0;
    end[30] = 0;
    const auto placed = Aligner::refineWordBoundaries(start, end, {{10, 14}, {15, 30}}, 6, 48, 0.05);
    ASSERT_TRUE(placed);
    // Starting at 10 would push the first end to 16 or later, past the good start at 14. Moving
    // the start to 6, the latest that leaves 6 frames before 12, gives up one peak and keeps the
    // other three.
    EXPECT_EQ(*placed, (std::vector<std::pair<int64_t, int64_t>>{{6, 12}, {14, 30}}));
    EXPECT_FALSE(Aligner::refineWordBoundaries(start, end, {{10, 14}}, 60, 48, 0.05));
    EXPECT_FALSE(Aligner::refineWordBoundaries({}, {}, {{0, 1}}, 1, 1, 0.05));
    // No words is a success with an empty placement, unlike the refusals above, which return no
    // value.
    EXPECT_TRUE(Aligner::refineWordBoundaries(start, end, {}, 6, 48, 0.05)->empty());
}

}  // namespace
}  // namespace ombrisonic
