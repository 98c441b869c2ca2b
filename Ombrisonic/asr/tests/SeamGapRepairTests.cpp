// Seam-gap repair: the word views it uses, which decoded tokens fill a gap,
// and, on the fixture models, which gaps are probed and what is inserted.

#include "ChunkTestRecordings.h"
#include "ManagerFixtureSets.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/foundation/Environment.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace ombrisonic {
namespace seam_gap_repair_tests {

using Tokens = std::vector<WindowToken>;

const ChunkProcessor::Vocabulary kVocabulary{{1, "\u2581the"}, {2, "\u2581cat"}, {3, "s"}, {4, "."}, {5, "\u2581dog"}};

WindowToken tok(int id, std::int64_t frame, float confidence = 0.9f) {
    return {id, frame, confidence, 1};
}

std::vector<int> idsOf(const Tokens& tokens) {
    std::vector<int> ids;
    for (const WindowToken& t : tokens) ids.push_back(t.tokenId);
    return ids;
}

TEST(SeamGapRepairTest, ConfidentRecoveryTakesTheMedian) {
    EXPECT_FALSE(ChunkProcessor::isConfidentRecovery({}));
    EXPECT_FALSE(ChunkProcessor::isConfidentRecovery({tok(1, 1, 0.69f), tok(1, 2, 0.69f), tok(1, 3, 0.99f)}));
    EXPECT_TRUE(ChunkProcessor::isConfidentRecovery({tok(1, 1, 0.1f), tok(1, 2, 0.7f), tok(1, 3, 0.9f)}));
    EXPECT_TRUE(ChunkProcessor::isConfidentRecovery({tok(1, 1, 0.1f), tok(1, 2, 0.7f)}));  // index 1 of 2
}

TEST(SeamGapRepairTest, WordSpansAndWordStarts) {
    const auto boundary = ChunkProcessor::wordBoundaryTokenIds(kVocabulary);
    const Tokens stream{tok(1, 1), tok(2, 5), tok(3, 6), tok(4, 7), tok(5, 30)};
    using Span = ChunkProcessor::WordSpan;
    EXPECT_EQ(ChunkProcessor::wordSpans(stream, boundary, kVocabulary),
              (std::vector<Span>{{0, 1}, {1, 4}, {4, 5}}));  // "." joins the word before it
    EXPECT_EQ(ChunkProcessor::wordSpans(stream, std::nullopt, kVocabulary).size(), 5U);
    EXPECT_EQ(ChunkProcessor::wordSpans(stream, ChunkProcessor::TokenIdSet{}, kVocabulary),
              (std::vector<Span>{{0, 5}}));
    EXPECT_TRUE(ChunkProcessor::isWordStartToken(99, std::nullopt, kVocabulary));
    EXPECT_FALSE(ChunkProcessor::isWordStartToken(4, boundary, kVocabulary));
    EXPECT_FALSE(ChunkProcessor::isWordStartToken(2, ChunkProcessor::TokenIdSet{}, kVocabulary));

    Tokens leading{tok(3, 2), tok(4, 3), tok(2, 5)};
    ChunkProcessor::dropLeadingContinuations(leading, boundary, kVocabulary);
    EXPECT_EQ(idsOf(leading), (std::vector<int>{2}));
}

TEST(SeamGapRepairTest, ProbeWordSkipsPunctuationAndTakesTheWholeWord) {
    const auto boundary = ChunkProcessor::wordBoundaryTokenIds(kVocabulary);
    const Tokens stream{tok(1, 1), tok(2, 5), tok(3, 6), tok(4, 7), tok(5, 30)};
    EXPECT_EQ(ChunkProcessor::probeWord(stream, 3, -1, boundary, kVocabulary),
              (ChunkProcessor::WordAnchor{"cats", 5}));
    EXPECT_EQ(ChunkProcessor::probeWord(stream, 4, +1, boundary, kVocabulary),
              (ChunkProcessor::WordAnchor{"dog", 30}));
    EXPECT_EQ(ChunkProcessor::probeWord(stream, 3, -1, std::nullopt, kVocabulary),
              (ChunkProcessor::WordAnchor{"s", 6}));
    // The last token in the walking direction is never passed.
    const Tokens onlyPunctuation{tok(4, 3), tok(4, 4)};
    EXPECT_EQ(ChunkProcessor::probeWord(onlyPunctuation, 0, -1, boundary, kVocabulary).timestamp, 3);
}

TEST(SeamGapRepairTest, RecoveredWordsNextToTheGapAreDroppedByDistanceAndKey) {
    const auto boundary = ChunkProcessor::wordBoundaryTokenIds(kVocabulary);
    const ChunkProcessor::WordAnchor farTail{"x", 60};
    struct Case {
        std::int64_t catFrame;
        const char* leadText;
        std::vector<int> kept;
    };
    const Case cases[]{
        {12, "other", {5}},     // two frames from the lead word: dropped without comparing
        {15, "cat", {5}},       // five frames and the same word: dropped
        {15, "other", {2, 5}},  // five frames, another word: kept
        {17, "cat", {2, 5}},    // seven frames: always kept
        {15, "", {2, 5}},       // no lead text to compare
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.catFrame);
        const Tokens decoded{tok(1, 5), tok(2, c.catFrame), tok(5, 20), tok(1, 50)};
        const Tokens recovered = ChunkProcessor::gapRecoveredTokens(
            decoded, 10, 40, ChunkProcessor::WordAnchor{c.leadText, 10}, farTail, boundary, kVocabulary);
        EXPECT_EQ(idsOf(recovered), c.kept);
    }
    // The same rule against the word after the gap.
    const Tokens decoded{tok(2, 20), tok(5, 36)};
    EXPECT_EQ(idsOf(ChunkProcessor::gapRecoveredTokens(decoded, 10, 40, std::nullopt,
                                                       ChunkProcessor::WordAnchor{"dog", 40}, boundary, kVocabulary)),
              (std::vector<int>{2}));
}

TEST(SeamGapRepairTest, AWordRunningIntoTheNextWordIsDropped) {
    const auto boundary = ChunkProcessor::wordBoundaryTokenIds(kVocabulary);
    const ChunkProcessor::WordAnchor lead{"the", 1};
    const ChunkProcessor::WordAnchor tail{"dog", 60};
    // "cat" + "s" at frame 45, past the gap end 40: the completed word is removed.
    const Tokens past{tok(5, 15), tok(2, 20), tok(3, 45)};
    EXPECT_EQ(idsOf(ChunkProcessor::gapRecoveredTokens(past, 10, 40, lead, tail, boundary, kVocabulary)),
              (std::vector<int>{5}));
    // "s" at frame 39 completes the word inside the gap and stays.
    const Tokens inside{tok(2, 20), tok(3, 39)};
    const Tokens kept = ChunkProcessor::gapRecoveredTokens(inside, 10, 40, lead, tail, boundary, kVocabulary);
    EXPECT_EQ(idsOf(kept), (std::vector<int>{2, 3}));
    // Trailing punctuation runs keep one mark; leading continuations go.
    const Tokens marks{tok(3, 12), tok(2, 20), tok(4, 22), tok(4, 23)};
    EXPECT_EQ(idsOf(ChunkProcessor::gapRecoveredTokens(marks, 10, 40, lead, tail, boundary, kVocabulary)),
              (std::vector<int>{2, 4}));
}

// Fixture recordings: token `ids[i]` at frame `frames[i]`; `loud` frames get
// energy the fixture front end ignores (RMS 0.047). A coded frame alone has an
// RMS of at most 0.028, below the threshold 0.03 used here.
std::vector<float> codedAudio(std::size_t frameCount, const std::vector<std::pair<std::size_t, int>>& tokens,
                              const std::vector<std::size_t>& loud) {
    std::vector<asrtest::CodedFrame> frames(frameCount);
    for (const auto& [frame, id] : tokens) frames[frame] = {id, 1, 0.9f};
    std::vector<float> samples = asrtest::encodeFrames(frames, frameCount * asrtest::kSamplesPerFrame);
    for (const std::size_t f : loud) {
        for (std::size_t j = 128; j < asrtest::kSamplesPerFrame; ++j) {
            samples[f * asrtest::kSamplesPerFrame + j] = j % 2 == 0 ? 0.05f : -0.05f;
        }
    }
    return samples;
}

std::vector<std::size_t> frameRange(std::size_t first, std::size_t last) {
    std::vector<std::size_t> frames;
    for (std::size_t f = first; f <= last; ++f) frames.push_back(f);
    return frames;
}

class SeamGapRepairFixtureTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLogger::setRecordSink([this](AppLogger::Level, std::string_view, std::string_view category,
                                        std::string_view message) {
            if (category != "ChunkProcessor") return;
            std::lock_guard lock(mutex_);
            lines_.emplace_back(message);
        });
    }
    void TearDown() override { AppLogger::setRecordSink(nullptr); }

    Tokens repair(const std::vector<float>& samples, const Tokens& stream, bool withBoundary, std::int64_t workers) {
        const ChunkProcessor processor = chunktest::processorFor(samples);
        const auto pool = *processor.makeWorkerPool(*manager_, workers);
        const ChunkProcessor::Vocabulary vocabulary = manager_->vocabulary();
        const auto boundary = withBoundary ? ChunkProcessor::wordBoundaryTokenIds(vocabulary) : std::nullopt;
        return processor.repairSeamGaps(stream, pool, 2, ChunkProcessor::modelSampleLimit, {}, 0.5, 0.03f, boundary,
                                        vocabulary, std::nullopt);
    }

    const ScopedEnvironment environment_{};
    std::shared_ptr<AsrManager> manager_ = std::make_shared<AsrManager>(
        ASRConfig::defaultConfig(), managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3));
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST_F(SeamGapRepairFixtureTest, ALostRunOfWordsIsDecodedAgainAndInserted) {
    // Tokens every four frames from frame 10; the stream lost frames 14 to 26.
    std::vector<std::pair<std::size_t, int>> coded;
    for (std::size_t k = 0; k < 10; ++k) coded.emplace_back(10 + 4 * k, 30 + static_cast<int>(k));
    const std::vector<float> samples = codedAudio(60, coded, frameRange(10, 49));
    Tokens stream;
    for (const auto& [frame, id] : coded) {
        if (frame < 14 || frame > 26) stream.push_back(tok(id, static_cast<std::int64_t>(frame)));
    }
    for (const std::int64_t workers : {1, 3}) {
        lines_.clear();
        const Tokens repaired = repair(samples, stream, true, workers);
        std::vector<int> expected;
        for (const auto& c : coded) expected.push_back(c.second);
        EXPECT_EQ(idsOf(repaired), expected);
        EXPECT_EQ(repaired[1].timestamp, 14);
        std::erase_if(lines_, [](const std::string& line) { return !line.starts_with("Seam-gap"); });
        EXPECT_EQ(lines_, (std::vector<std::string>{"Seam-gap repair: recovered 4 tokens in 0.88s\u20132.40s gap"}));
    }
}

TEST_F(SeamGapRepairFixtureTest, AShortGapNeedsSevenLoudFramesAndAWordStart) {
    // w30 at 10, w31 at 16 (lost), w33 at 23: a gap of 12 frames from frame 11.
    const std::vector<std::pair<std::size_t, int>> coded{{10, 30}, {16, 31}, {23, 33}};
    const Tokens stream{tok(30, 10), tok(33, 23)};
    struct Case {
        std::vector<std::size_t> loud;
        bool withBoundary;
        std::vector<int> expected;
    };
    const Case cases[]{
        {frameRange(11, 17), true, {30, 31, 33}},  // frames 11..17: 0.56 s of speech
        {frameRange(11, 16), true, {30, 33}},      // 0.48 s
        {frameRange(11, 17), false, {30, 33}},     // without word starts a gap needs 18 frames
    };
    for (const Case& c : cases) {
        const Tokens repaired = repair(codedAudio(40, coded, c.loud), stream, c.withBoundary, 1);
        EXPECT_EQ(idsOf(repaired), c.expected);
    }
}

TEST_F(SeamGapRepairFixtureTest, OnlyExcerptsHoldingHeardWordsAreRetriedUnderOtherLengthPolicies) {
    // 48 s of sound without words; the stream heard w30 at frame 5 and w31 at
    // 400, which the audio does not hold. The gap from frame 6 gets three
    // excerpts of 187 frames: from frame 6 and from 109 (no heard word: one
    // decode each) and from 0, the gap with its context, which holds w30: its
    // empty decode is tried under the five other length policies.
    const std::vector<float> samples = codedAudio(600, {}, frameRange(0, 599));
    const Tokens stream{tok(30, 5), tok(31, 400)};
    const AsrModels models = *manager_->asrModels();
    models.encoder()->resetRunStatistics();
    EXPECT_EQ(idsOf(repair(samples, stream, true, 1)), (std::vector<int>{30, 31}));
    EXPECT_EQ(models.encoder()->runStatistics().calls, 1U + 1U + 6U);
}

TEST_F(SeamGapRepairFixtureTest, SpeechSecondsCountWholeFramesAboveTheThreshold) {
    const ChunkProcessor processor = chunktest::processorFor(codedAudio(20, {}, frameRange(3, 9)));
    EXPECT_DOUBLE_EQ(processor.speechSecondsInRange(0, 20 * 1280, 0.03f), 7 * 0.08);
    EXPECT_DOUBLE_EQ(processor.speechSecondsInRange(3 * 1280, 10 * 1280 - 1, 0.03f), 6 * 0.08);  // last frame partial
    EXPECT_DOUBLE_EQ(processor.speechSecondsInRange(0, 20 * 1280, 0.5f), 0.0);
}

}  // namespace seam_gap_repair_tests
}  // namespace ombrisonic
