/*
 * Pins down the steps around the models with inputs small enough to work out by hand, so no model
 * is loaded. Frames are first planned into windows and normalised per bin; after the models have
 * run, the best ids are joined into timed words. The result type then derives text, speaker turns
 * and speed from those words, and a word can be stored as JSON and read back.
 */
#include "ombrisonic/asr/transcribe-lite/NemotronTranscribeLiteResult.h"
#include "ombrisonic/asr/transcribe-lite/TranscribeLiteDecoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace transcribe_lite_decoding_tests {

namespace Decoding = ombrisonic::TranscribeLiteDecoding;
using ombrisonic::NemotronTranscribeLiteResult;
using ombrisonic::NemotronTranscribeLiteWord;
using Window = Decoding::Window;
using Words = std::vector<std::pair<double, std::string>>;
using Ids = std::vector<std::int32_t>;

// Arguments are total frames, window length and context. The first two numbers of a window are the
// frames it answers for, which join without gap or overlap; the last two add the context, cut to
// the recording. With 1100, 500 and 50 the middle window covers 500 to 1000 and reads 450 to 1050.
// Zero frames still give one empty window.
TEST(TranscribeLiteDecoding, WindowPlansCoverTheFramesWithContext) {
    EXPECT_EQ(Decoding::planWindows(4000, 4000, 400), (std::vector<Window>{{0, 4000, 0, 4000}}));
    EXPECT_EQ(Decoding::planWindows(4001, 4000, 400),
              (std::vector<Window>{{0, 4000, 0, 4001}, {4000, 4001, 3600, 4001}}));
    EXPECT_EQ(Decoding::planWindows(2, 4000, 400), (std::vector<Window>{{0, 2, 0, 2}}));
    EXPECT_EQ(Decoding::planWindows(0, 500, 50), (std::vector<Window>{{0, 0, 0, 0}}));
    EXPECT_EQ(Decoding::planWindows(1100, 500, 50),
              (std::vector<Window>{{0, 500, 0, 550}, {500, 1000, 450, 1050}, {1000, 1100, 950, 1100}}));
}

TEST(TranscribeLiteDecoding, NormalisationIsPerBinOverTheUsedFrames) {
    // Three frames of two bins plus an unused fourth frame.
    const std::vector<float> mel{1.0f, 10.0f, 2.0f, 10.0f, 3.0f, 10.0f, 99.0f, 99.0f};
    // Input is frame by frame, output bin by bin: rows 0 to 3 are the first bin, rows 4 to 7 the
    // second. The values 99 must neither shift the mean of 2 nor appear in the output, where the
    // fourth frame is zero.
    const auto rows = Decoding::normalizePerFeature(mel, 4, 3, 2);
    ASSERT_EQ(rows.size(), 8u);
    const double deviation = 1.0 + 1e-5;  // sample deviation of 1, 2, 3
    EXPECT_FLOAT_EQ(rows[0], static_cast<float>(-1.0 / deviation));
    EXPECT_FLOAT_EQ(rows[1], 0.0f);
    EXPECT_FLOAT_EQ(rows[2], static_cast<float>(1.0 / deviation));
    EXPECT_EQ(rows[3], 0.0f);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(rows[4 + f], 0.0f);  // a constant bin becomes zeros
    // With a single used frame the sample deviation would divide by zero, so the result must still
    // be finite.
    for (float value : Decoding::normalizePerFeature(std::vector<float>{5.0f, 6.0f}, 2, 1, 2))
        EXPECT_TRUE(std::isfinite(value));
}

TEST(TranscribeLiteDecoding, GreedyWordsFromPieces) {
    const std::string m = "\u2581";
    // The position is the id: 2 is a bare word mark, 5 a special piece and 6 carries two marks.
    const std::vector<std::string> vocabulary{m + "hel", "lo", m, "wor", "ld", "<en>", m + m + "x", "tail"};
    constexpr std::int32_t blank = Decoding::blankId;
    struct Case {
        Ids ids;
        Words expected;
    };
    const Case cases[] = {
        {{0, 0, 1, blank, 1}, {{0.0, "hello" "lo"}}},            // repeats merge, after a blank they count again
        {{2, 3, 4, 0}, {{0.0, "world"}, {0.12, "hel"}}},         // a bare mark opens the word at its time
        {{7, 0}, {{0.0, "tail"}, {0.04, "hel"}}},                // no mark at the very start opens a word
        {{0, 5, 1}, {{0.0, "hello"}}},                           // special pieces do not break the word
        {{6, -1, 99, blank}, {{0.0, "x"}}},                      // two marks lost; out-of-range ids skipped
        {{2, blank, blank}, {}},                                 // a word left empty is removed
        {{blank, blank}, {}},
        {{}, {}},
    };
    // Times are compared exactly. Each id stands for 0.04 s, so a word opened by the id at index 3
    // starts at 0.12.
    for (const Case& c : cases) EXPECT_EQ(Decoding::decodeWords(c.ids, vocabulary), c.expected);
}

TEST(NemotronTranscribeLiteResult, TextTurnsAndSpeed) {
    NemotronTranscribeLiteResult result;
    EXPECT_EQ(result.text(), "");
    EXPECT_TRUE(result.turns().empty());
    EXPECT_EQ(result.rtfx(), 0.0);
    // Neighbours with the same speaker share a turn, and words without one also group together: a
    // b, c, d e.
    result.words = {{"a", 0.0, 1}, {"b", 0.5, 1}, {"c", 1.0, 2}, {"d", 1.5, std::nullopt}, {"e", 2.0, std::nullopt}};
    result.durationSeconds = 10.0;
    result.timings.totalSeconds = 2.5;
    EXPECT_EQ(result.text(), "a b c d e");
    // 10 s of audio in 2.5 s of work.
    EXPECT_EQ(result.rtfx(), 4.0);
    const auto turns = result.turns();
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns[0].speaker, 1);
    EXPECT_EQ(turns[0].text(), "a b");
    EXPECT_EQ(turns[1].start, 1.0);
    EXPECT_EQ(turns[2].speaker, std::nullopt);
    EXPECT_EQ(turns[2].text(), "d e");
}

TEST(NemotronTranscribeLiteWord, SpeakerKeyOnlyWhenPresent) {
    const NemotronTranscribeLiteWord plain{"hi", 0.5, std::nullopt};
    // Compared as literal text, so key order and the lack of spaces count here. Reading accepts
    // the keys in either order and a whole number as start, but a missing text throws.
    EXPECT_EQ(plain.toJson(), R"({"start":0.5,"text":"hi"})");
    EXPECT_EQ(NemotronTranscribeLiteWord::fromJson(plain.toJson()), plain);
    const NemotronTranscribeLiteWord spoken{"hi", 0.5, 3};
    EXPECT_EQ(NemotronTranscribeLiteWord::fromJson(spoken.toJson()), spoken);
    EXPECT_EQ(NemotronTranscribeLiteWord::fromJson(R"({"text":"x","start":1})").speaker, std::nullopt);
    EXPECT_THROW(NemotronTranscribeLiteWord::fromJson(R"({"start":1})"), std::exception);
}

}  // namespace transcribe_lite_decoding_tests
