/*
 * Checks the analyzer that follows the weights over the text columns and steers the stop logit,
 * then the functions that read and write float arrays. An analyzer is stepped through a run of
 * hand-made rows, since its position, completion and summed weights carry over from call to call.
 * step changes the logits in place, so the tests put in fresh ones before they check them for a
 * forced stop.
 */
#include "ChatterboxAlignmentAnalyzer.h"
#include "ChatterboxArrays.h"

#include "ombrisonic/tts/chatterbox/ChatterboxError.h"

#include "platform/ml/Float16.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

constexpr std::int64_t kStart = 2;  // two conditioning positions ahead of the text
constexpr std::int64_t kEos = 3;

// A row over key positions with all weight on one text column.
std::vector<float> rowAt(std::int64_t columns, std::int64_t column, float weight = 1.0F) {
    std::vector<float> row(static_cast<std::size_t>(kStart + columns), 0.0F);
    row[static_cast<std::size_t>(kStart + column)] = weight;
    return row;
}

std::vector<float> freshLogits() { return std::vector<float>(6, 0.5F); }

bool forcedStop(const std::vector<float>& logits) {
    for (std::size_t i = 0; i < logits.size(); ++i) {
        // A forced stop overwrites the whole row: kEos at 32768, the others at -32768. A stop that
        // is merely held back has -32768 at kEos and doesn't pass.
        const float expected = static_cast<std::int64_t>(i) == kEos ? 32768.0F : -32768.0F;
        if (logits[i] != expected) return false;
    }
    return true;
}

TEST(ChatterboxAlignmentAnalyzerTest, FirstStepMasksAllButColumnZero) {
    ChatterboxAlignmentAnalyzer analyzer(kStart, kStart + 10, kEos);
    auto logits = freshLogits();
    // Two rows in one call become two alignment rows, without the conditioning positions. The
    // weight at column 4 is masked to 0, while the 0.5 at column 0 stays.
    analyzer.step(logits, {rowAt(10, 4), rowAt(10, 0, 0.5F)}, std::nullopt);
    ASSERT_EQ(analyzer.alignment().size(), 2U);
    EXPECT_EQ(analyzer.alignment()[0], std::vector<float>(10, 0.0F));
    EXPECT_EQ(analyzer.alignment()[1][0], 0.5F);
    EXPECT_EQ(analyzer.textPosition(), 0);
    EXPECT_EQ(logits[kEos], -32768.0F);  // held back: the text is far from done
    EXPECT_EQ(logits[0], 0.5F);
}

TEST(ChatterboxAlignmentAnalyzerTest, JumpsBeyondTheWindowAreIgnored) {
    struct Row {
        std::int64_t from;
        std::int64_t to;
        std::int64_t expected;
    };
    // The accepted moves reach from 3 back to 6 ahead: 7 to 4 and 2 to 8 are taken, while 7 to 3
    // (4 back) and 2 to 9 (7 ahead) leave the position where it was.
    for (const Row& row : {Row{2, 9, 2}, Row{2, 8, 8}, Row{7, 3, 7}, Row{7, 4, 4}}) {
        ChatterboxAlignmentAnalyzer analyzer(kStart, kStart + 20, kEos);
        auto logits = freshLogits();
        // Walks up one column per step and then waits at from. The ten steps also bring the mask
        // past column 9, so a refused jump is down to its distance.
        for (std::int64_t i = 0; i < 10; ++i) analyzer.step(logits, {rowAt(20, std::min(i, row.from))}, std::nullopt);
        ASSERT_EQ(analyzer.textPosition(), row.from);
        analyzer.step(logits, {rowAt(20, row.to)}, std::nullopt);
        EXPECT_EQ(analyzer.textPosition(), row.expected) << row.from << " to " << row.to;
    }
}

TEST(ChatterboxAlignmentAnalyzerTest, CompletionThenLongTailForcesTheStop) {
    const std::int64_t columns = 8;
    ChatterboxAlignmentAnalyzer analyzer(kStart, kStart + columns, kEos);
    auto logits = freshLogits();
    for (std::int64_t i = 0; i < 5; ++i) analyzer.step(logits, {rowAt(columns, i)}, std::nullopt);
    EXPECT_FALSE(analyzer.complete());
    logits = freshLogits();
    // The weight of 6 is above the limit of 5 by itself, so the check for a forced stop would fail
    // if this step were counted.
    analyzer.step(logits, {rowAt(columns, 5, 6.0F)}, std::nullopt);  // reaches S - 3
    EXPECT_TRUE(analyzer.complete());
    EXPECT_EQ(analyzer.completedAt(), 6);
    EXPECT_FALSE(forcedStop(logits));  // nothing accumulated on the completing step
    EXPECT_EQ(logits[kEos], 0.5F);     // no longer held back
    // Weight on the last column piles up to 5 (the mask still hides column 7 on the first of these steps).
    for (int i = 0; i < 5; ++i) {
        logits = freshLogits();
        analyzer.step(logits, {rowAt(columns, 7, 1.0F)}, std::nullopt);
        EXPECT_FALSE(analyzer.forcedLongTail()) << i;
    }
    // The loop added 4 in its last four steps, so this row makes exactly 5, which is enough to
    // force the stop.
    logits = freshLogits();
    analyzer.step(logits, {rowAt(columns, 7, 1.0F)}, std::nullopt);
    EXPECT_TRUE(analyzer.forcedLongTail());
    EXPECT_TRUE(forcedStop(logits));
}

TEST(ChatterboxAlignmentAnalyzerTest, AlignmentRepetitionNeedsMoreThanFive) {
    const std::int64_t columns = 8;
    ChatterboxAlignmentAnalyzer analyzer(kStart, kStart + columns, kEos);
    auto logits = freshLogits();
    for (std::int64_t i = 0; i <= 5; ++i) analyzer.step(logits, {rowAt(columns, i)}, std::nullopt);
    ASSERT_TRUE(analyzer.complete());
    // Rows whose largest early weight is 2.5 (the argmax stays on the late column).
    const auto spread = [&] {
        auto row = rowAt(columns, 5, 3.0F);
        row[kStart + 1] = 2.5F;
        return row;
    };
    logits = freshLogits();
    analyzer.step(logits, {spread(), spread()}, std::nullopt);  // sum 5: not yet
    EXPECT_FALSE(analyzer.forcedAlignmentRepetition());
    logits = freshLogits();
    // The third row lifts the sum from 5 to 7.5; unlike the long tail, a sum of exactly 5 wasn't
    // enough.
    analyzer.step(logits, {spread()}, std::nullopt);
    EXPECT_TRUE(analyzer.forcedAlignmentRepetition());
    EXPECT_TRUE(forcedStop(logits));
}

TEST(ChatterboxAlignmentAnalyzerTest, ShortTextsAndTokenRepetition) {
    // Five columns: never held back, never an alignment repetition.
    ChatterboxAlignmentAnalyzer shortText(kStart, kStart + 5, kEos);
    auto logits = freshLogits();
    shortText.step(logits, {rowAt(5, 0)}, 6561);
    EXPECT_EQ(logits[kEos], 0.5F);
    // 6561 then 17 is no repeat; the next 17 makes two in a row, which forces the stop.
    shortText.step(logits, {rowAt(5, 0)}, 17);
    EXPECT_FALSE(shortText.forcedTokenRepetition());
    logits = freshLogits();
    // A low value at kEos shows that forcing sets the logit whatever it held before.
    logits[kEos] = -5.0F;
    shortText.step(logits, {rowAt(5, 0)}, 17);
    EXPECT_TRUE(shortText.forcedTokenRepetition());
    EXPECT_TRUE(forcedStop(logits));

    ChatterboxAlignmentAnalyzer alternating(kStart, kStart + 10, kEos);
    // 17 comes back here, but not directly after itself, so it isn't a repetition.
    for (const std::int64_t token : {17, 18, 17}) {
        logits = freshLogits();
        alternating.step(logits, {rowAt(10, 0)}, token);
    }
    EXPECT_FALSE(alternating.forcedTokenRepetition());
    for (std::int64_t token = 0; token < 10; ++token) alternating.step(logits, {rowAt(10, 0)}, 100 + token);
    // Thirteen tokens went in and the last eight are kept.
    EXPECT_EQ(alternating.generatedTokens(), (std::vector<std::int64_t>{102, 103, 104, 105, 106, 107, 108, 109}));
}

TEST(ChatterboxArraysTest, ReadFloatsFollowsStrides) {
    using platform::ml::DataType;
    using platform::ml::MultiArray;
    // Rows start 8 elements apart but hold 4, so each ends in 4 padding elements, filled with -1
    // to show up if the reader ignores the strides.
    MultiArray padded({1, 3, 4}, DataType::float16, {24, 8, 1});
    auto* halves = static_cast<std::uint16_t*>(padded.dataPointer());
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 8; ++c) halves[r * 8 + c] = platform::ml::floatToFloat16(c < 4 ? r * 4 + c : -1.0F);
    }
    std::vector<float> expected(12);
    for (int i = 0; i < 12; ++i) expected[static_cast<std::size_t>(i)] = static_cast<float>(i);
    EXPECT_EQ(readFloats(padded), expected);

    MultiArray dense({2, 3}, DataType::float32);
    for (int i = 0; i < 6; ++i) dense.data<float>()[i] = static_cast<float>(i) * 0.5F;
    EXPECT_EQ(readFloats(dense), (std::vector<float>{0, 0.5F, 1, 1.5F, 2, 2.5F}));
    MultiArray empty({2, 0, 3}, DataType::float32);
    EXPECT_TRUE(readFloats(empty).empty());

    const auto failure = [](const MultiArray& array) {
        try {
            readFloats(array);
        } catch (const ChatterboxError& error) {
            EXPECT_EQ(error.code(), ChatterboxError::Code::processingFailed);
            return error.payload();
        }
        // Returned when nothing was thrown, so a missing error shows up as a text mismatch.
        return std::string("read");
    };
    std::vector<float> storage(64);
    // The last stride is 3, so neighbours in a row aren't adjacent in memory; the reader refuses
    // this instead of gathering them.
    MultiArray transposed(storage.data(), {1, 3, 4}, DataType::float32, {4, 1, 3});
    EXPECT_EQ(failure(transposed), "innermost stride [4, 1, 3] unsupported");
    MultiArray integers({2}, DataType::int32);
    EXPECT_EQ(failure(integers), "unexpected MLMultiArray dataType 131104");

    MultiArray state({2, 3}, DataType::float16);
    const float values[] = {1, 2, 3, 4};
    // Four values go into six elements, and the last two read back as 0. Seven values, or a
    // float32 target, throw.
    writeFloat16(state, values, 4);
    EXPECT_EQ(readFloats(state), (std::vector<float>{1, 2, 3, 4, 0, 0}));
    EXPECT_THROW(writeFloat16(state, std::vector<float>(7).data(), 7), ChatterboxError);
    EXPECT_THROW(writeFloat16(dense, values, 1), ChatterboxError);
}

}  // namespace
}  // namespace ombrisonic
