// One window decode: what the decoder is told about warm-up and context, the
// cache key it stores under, the silent-tail flush and misaligned sequences.

#include "ChunkTestRecordings.h"
#include "ManagerFixtureSets.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/BatchWindowReuseCache.h"
#include "ombrisonic/foundation/Environment.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombrisonic {
namespace {

// The tail is judged as six blocks of 1,280 samples, so at least 7,680 samples are needed: one
// fewer gives false even when all of them are zero. The RMS of each of the six blocks has to be
// strictly below the threshold, so a single loud block decides the answer.
TEST(ChunkProcessorWindowDecodeTest, SilentTailLooksAtTheLastSixFrames) {
    std::vector<float> samples(7680, 0.0f);
    EXPECT_TRUE(ChunkProcessor::tailIsSilent(samples, 0.01f));
    EXPECT_FALSE(ChunkProcessor::tailIsSilent(std::vector<float>(7679, 0.0f), 0.01f));
    samples[0] = 1.0f;  // RMS of the first block: sqrt(1 / 1280) = 0.028
    EXPECT_FALSE(ChunkProcessor::tailIsSilent(samples, 0.01f));
    // The same block, with its RMS of 0.028, is below 0.03 and no longer counts as loud.
    EXPECT_TRUE(ChunkProcessor::tailIsSilent(samples, 0.03f));
    samples.insert(samples.end(), 1280, 0.0f);  // the loud block is now seventh from the end
    EXPECT_TRUE(ChunkProcessor::tailIsSilent(samples, 0.01f));
    EXPECT_FALSE(ChunkProcessor::tailIsSilent(std::vector<float>(7680, 0.5f), 0.5f));  // equal is not below
}

// There are two frames against three entries in the other lists, so two tokens come out and id 3
// is dropped. Unequal lengths raise no error at this level; the misalignment error is expected
// from decodePlannedWindow.
TEST(ChunkProcessorWindowDecodeTest, ZipTakesTheShortestSequence) {
    const std::vector<std::int64_t> ids{1, 2, 3};
    const std::vector<std::int64_t> frames{10, 11};
    const std::vector<float> confidences{0.5f, 0.6f, 0.7f};
    const std::vector<std::int64_t> durations{1, 2, 3};
    EXPECT_EQ(ChunkProcessor::zipWindowTokens(ids, frames, confidences, durations),
              (std::vector<WindowToken>{{1, 10, 0.5f, 1}, {2, 11, 0.6f, 2}}));
}

class WindowDecodeFixtureTest : public ::testing::Test {
protected:
    // Tokens every three frames over 300 frames, loud throughout.
    const chunktest::Recording recording_ = chunktest::codedRecording(300, 30, 900);
    // Built from recording_, so it has to be declared after it: members are initialized in
    // declaration order.
    const ChunkProcessor processor_ = chunktest::processorFor(recording_.samples);
    // Declared before the manager, so it is in place when the manager is built and goes away only
    // after the fixture has released it.
    const ScopedEnvironment environment_{};
    std::shared_ptr<AsrManager> manager_ = std::make_shared<AsrManager>(
        ASRConfig::defaultConfig(), managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3));
    // Passed into the decode calls so that a test can look up what was stored, or plant an entry
    // for the call to find.
    std::shared_ptr<BatchWindowReuseCache> cache_ = std::make_shared<BatchWindowReuseCache>(8);

    // Both bounds are sample positions in the recording, with the end exclusive, and have to lie
    // inside it.
    std::vector<float> read(std::int64_t from, std::int64_t to) const {
        return {recording_.samples.begin() + from, recording_.samples.begin() + to};
    }
    // The recording's tokens from `frame` on.
    std::vector<std::int64_t> framesFrom(std::int64_t frame) const {
        std::vector<std::int64_t> frames;
        for (const std::int64_t f : recording_.frames) {
            if (f >= frame) frames.push_back(f);
        }
        return frames;
    }
    static std::vector<std::int64_t> framesOf(const std::vector<WindowToken>& tokens) {
        std::vector<std::int64_t> frames;
        for (const WindowToken& t : tokens) frames.push_back(t.timestamp);
        return frames;
    }
};

TEST_F(WindowDecodeFixtureTest, AWarmupPrefixIsDecodedButNotEmitted) {
    const std::int64_t end = 300 * 1280;
    // The window starts at 102,400, which is frame 80, and has 8,960 samples, or seven frames, of
    // warm-up before it. The samples passed in therefore begin at 102,400 - 8,960 = 93,440, frame
    // 73.
    const ChunkProcessor::PlannedWindow window{3, 102400, 8960, 0, end, end, true};
    const std::vector<float> samples = read(93440, end);
    const ChunkProcessor::TaskResult result = processor_.decodePlannedWindow(
        samples, window, AsrModelVersion::v3, std::nullopt, *manager_, 2, 240000, std::nullopt, cache_, 5);
    EXPECT_EQ(result.index, 3);
    EXPECT_EQ(result.workerIndex, 5);
    // No token from frames 73 to 79 may appear, and timestamps count from the start of the
    // recording, not from the start of the samples passed in.
    EXPECT_EQ(framesOf(result.tokens), framesFrom(80));

    // Stored under the chunk start 93,440 with emission from frame 80 and time index 0.
    BatchWindowReuseCache::Key key = BatchWindowReuseCache::Key::make(manager_->encoderOutputModel(), samples);
    // The lookup succeeds only if the key equals the one decodePlannedWindow built, so a hit
    // checks the decode settings, which the tokens alone would not show. Fields not set here are
    // expected at their defaults.
    key.chunkStart = 93440;
    key.isLastChunk = true;
    key.flushPendingTokens = true;
    key.maxModelSamples = 240000;
    key.emitTokensAfterFrame = 80;
    key.initialTimeIndex = 0;
    EXPECT_TRUE(cache_->lookup(key).has_value());
}

TEST_F(WindowDecodeFixtureTest, ContextSamplesAreFeatureContextOnly) {
    const std::int64_t end = 300 * 1280;
    // Here the warm-up is zero and the context is one frame of 1,280 samples, so the samples begin
    // at 101,120.
    const ChunkProcessor::PlannedWindow window{1, 102400, 0, 1280, end, end, false};
    const std::vector<float> samples = read(101120, end);
    const ChunkProcessor::TaskResult result = processor_.decodePlannedWindow(
        samples, window, AsrModelVersion::v3, 0.0001f, *manager_, 2, 240000, std::nullopt, cache_, 0);
    // Decoding starts after the context frame; timestamps are recording frames.
    ASSERT_FALSE(result.tokens.empty());
    EXPECT_EQ(result.tokens.front().timestamp, framesFrom(80).front());

    BatchWindowReuseCache::Key key = BatchWindowReuseCache::Key::make(manager_->encoderOutputModel(), samples);
    key.contextSamples = 1280;
    // Unlike a warm-up prefix, context does not move the chunk start back: it stays at 102,400
    // although the samples begin one frame earlier.
    key.chunkStart = 102400;
    key.flushPendingTokens = false;  // the tail is loud
    key.maxModelSamples = 240000;
    EXPECT_TRUE(cache_->lookup(key).has_value());
}

TEST_F(WindowDecodeFixtureTest, MisalignedSequencesFailAndEmptySamplesDecodeNothing) {
    const std::int64_t end = 100 * 1280;
    const ChunkProcessor::PlannedWindow window{0, 0, 0, 0, end, end, true};
    const std::vector<float> samples = read(0, end);
    // An entry planted under the very key the call will build is taken instead of a fresh decode,
    // which lets the test feed in sequences of any length. The chunk start is not set because the
    // window starts at 0.
    BatchWindowReuseCache::Key key = BatchWindowReuseCache::Key::make(manager_->encoderOutputModel(), samples);
    key.isLastChunk = true;
    key.flushPendingTokens = true;
    key.maxModelSamples = 240000;
    cache_->store({1, 2}, {3}, {0.5f, 0.5f}, {}, key);
    try {
        processor_.decodePlannedWindow(samples, window, AsrModelVersion::v3, std::nullopt, *manager_, 2, 240000,
                                       std::nullopt, cache_, 0);
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: Token, timestamp, and confidence arrays are misaligned");
    }
    // Durations of another length become zeros.
    cache_->store({1, 2}, {3, 4}, {0.5f, 0.5f}, {7}, key);
    // Storing under the same key again replaces the earlier entry. Ids, timestamps and confidences
    // now agree at two, so the call succeeds, and the single duration 7 is discarded rather than
    // padded.
    EXPECT_EQ(processor_.decodePlannedWindow(samples, window, AsrModelVersion::v3, std::nullopt, *manager_, 2,
                                             240000, std::nullopt, cache_, 0)
                  .tokens,
              (std::vector<WindowToken>{{1, 3, 0.5f, 0}, {2, 4, 0.5f, 0}}));

    const ChunkProcessor::TaskResult empty = processor_.decodePlannedWindow(
        {}, window, AsrModelVersion::v3, std::nullopt, *manager_, 2, 240000, std::nullopt, cache_, 2);
    EXPECT_TRUE(empty.tokens.empty());
    EXPECT_EQ(empty.workerIndex, 2);
}

TEST_F(WindowDecodeFixtureTest, TheLastDualPathWindowReachesBackAFullWindow) {
    // 20 s: the window at 207,360 back-fills 126,720 samples and is the last one.
    const chunktest::Recording recording = chunktest::codedRecording(250, 30, 900);
    ChunkProcessor processor = chunktest::processorFor(recording.samples);
    // decodeDualPathWindow takes no cache argument and uses the one in this member.
    processor.reuse = cache_;
    const std::vector<WindowToken> tokens =
        processor.decodeDualPathWindow(207360, 0, 239360, 320000, *manager_, 2, 240000, std::nullopt);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.front().timestamp, 164);  // the first coded frame from frame 162 on

    // 207,360 - 126,720 = 80,640, which is frame 63. From there to the end at 320,000 are 239,360
    // samples, the full window size passed above.
    const std::vector<float> samples(recording.samples.begin() + 80640, recording.samples.end());
    BatchWindowReuseCache::Key key = BatchWindowReuseCache::Key::make(manager_->encoderOutputModel(), samples);
    key.chunkStart = 80640;
    key.isLastChunk = true;
    key.maxModelSamples = 240000;
    // 207,360 / 1,280 = 162, so the back-filled frames 63 to 161 are decoded but not emitted.
    key.emitTokensAfterFrame = 162;
    key.initialTimeIndex = 0;
    EXPECT_TRUE(cache_->lookup(key).has_value());
}

}  // namespace
}  // namespace ombrisonic
