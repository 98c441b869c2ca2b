/*
 * Drives SortformerStateUpdater with synthetic embeddings and predictions instead of model output,
 * and checks the streaming state it leaves behind. Core frames of a window enter the FIFO, older
 * FIFO rows move to the speaker cache, and an overfull cache is compressed. Embeddings carry their
 * stream frame number, so a test can tell which frames survived and in what order. Separate tests
 * cover input length errors, the silence average and the score arithmetic.
 */
#include "ombrisonic/diarization/sortformer/SortformerStateUpdater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using ombrisonic::SortformerConfig;
using ombrisonic::SortformerError;
using ombrisonic::SortformerStateUpdater;
using ombrisonic::SortformerStreamingState;

constexpr std::int64_t kDims = 512;
constexpr std::int64_t kSlots = 4;

// Stream frame i: slot (i / 20) % 4 speaks with 0.9 (slot 3 never: it stays silent), others 0.05.
float streamProbability(std::int64_t frame, std::int64_t slot) {
    // Frame 25 gives 25 / 20 = 1, so slot 1 speaks; frame 65 gives 3, so all four slots stay at
    // 0.05. Frame -1, the left context of the first window, truncates to 0 and counts as slot 0.
    const auto speaking = (frame / 20) % 4;
    return speaking == slot && speaking != 3 ? 0.9F : 0.05F;
}

struct ChunkFeed {
    std::vector<float> chunk;  // window rows, embedding value = stream frame number
    // The window rows start only after spkcacheLength + fifoLength rows, so a feed fits just the
    // state it was built from and must be rebuilt before each update.
    std::vector<float> preds;  // cache rows, FIFO rows, window rows
};

// A default-geometry window (1 left, 6 core, 7 right) whose core starts at stream frame `first`.
ChunkFeed defaultWindow(const SortformerStreamingState& state, std::int64_t first) {
    ChunkFeed feed;
    const std::int64_t rows = 14;
    for (std::int64_t r = 0; r < rows; ++r) {
        // All 512 values of a row are equal, so any one of them identifies the frame after it has
        // been moved.
        feed.chunk.insert(feed.chunk.end(), kDims, static_cast<float>(first - 1 + r));
    }
    // The rows already held get a flat 0.3, which differs from both values that streamProbability
    // gives.
    feed.preds.assign(static_cast<std::size_t>((state.spkcacheLength + state.fifoLength) * kSlots), 0.3F);
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t s = 0; s < kSlots; ++s) feed.preds.push_back(streamProbability(first - 1 + r, s));
    }
    return feed;
}

// With no left context, 13 rows split into 13 - 0 - 7 = 6 core rows and 7 right context rows.
TEST(SortformerStateUpdater, FirstChunkWithoutLeftContext) {
    const auto config = SortformerConfig::defaultConfig();
    const SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    const std::vector<float> chunk(13 * kDims, 1.0F);
    std::vector<float> preds(13 * kSlots);
    // Each prediction equals its flat index, so a front value shows where a slice begins: the
    // tentative part starts at row 6, which is 6 * 4 = 24.
    for (std::size_t i = 0; i < preds.size(); ++i) preds[i] = static_cast<float>(i);
    const auto result = updater.streamingUpdate(state, chunk, preds, 0, 7);
    EXPECT_EQ(result.confirmedFrameCount(), 6);
    EXPECT_EQ(result.tentativeFrameCount(), 7);
    EXPECT_EQ(result.confirmed.front(), 0.0F);
    EXPECT_EQ(result.tentative.front(), 24.0F);
    EXPECT_EQ(state.fifoLength, 6);
    EXPECT_EQ(state.fifo.size(), 6U * kDims);
    ASSERT_TRUE(state.fifoPreds.has_value());
    EXPECT_EQ(*state.fifoPreds, result.confirmed);
    EXPECT_EQ(state.spkcacheLength, 0);
}

TEST(SortformerStateUpdater, ShortInputsName) {
    const auto config = SortformerConfig::defaultConfig();
    const SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    const std::vector<float> chunk(14 * kDims, 0.0F);
    const auto message = [&](std::size_t chunkValues, std::size_t predRows) {
        try {
            // Each case works on its own copy, so every message comes from the same empty state.
            auto copy = state;
            updater.streamingUpdate(copy, std::span(chunk).first(chunkValues),
                                    std::vector<float>(predRows * kSlots), 1, 7);
        } catch (const SortformerError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(14 * kDims, 14), "no error");
    // The 10 rows hold 40 values: enough for left context and core, (1 + 6) * 4 = 28, but not for
    // the whole window, 14 * 4 = 56.
    EXPECT_EQ(message(14 * kDims, 10),
              "Insufficient preds length: Not enough predictions for tentative predictions in streaming update: 56 > 40");
    // With 20 values both limits are missed; the one for the chunk is reported, so it has to be
    // checked first.
    EXPECT_EQ(message(14 * kDims, 5),
              "Insufficient preds length: Not enough predictions for chunk in streaming update: 28 > 20");
    // A window narrower than its own context has no core.
    EXPECT_EQ(message(3 * kDims, 14), "Invalid state: chunk window shorter than its context");
}

TEST(SortformerStateUpdater, FifoMovesAndCacheCompression) {
    const auto config = SortformerConfig::defaultConfig();
    const SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    std::vector<std::int64_t> cacheAfterChunk;
    std::int64_t first = 0;
    // 40 chunks bring 240 core frames. That covers seven moves of 31 rows (217) but not an eighth
    // (248), so the cache is compressed once.
    for (int chunk = 1; chunk <= 40; ++chunk) {
        // The feed must be built before the update, from the lengths the updater is about to read.
        const auto feed = defaultWindow(state, first);
        updater.streamingUpdate(state, feed.chunk, feed.preds, 1, 7);
        first += 6;
        cacheAfterChunk.push_back(state.spkcacheLength);
        ASSERT_LE(state.fifoLength, config.fifoLen);
        ASSERT_EQ(state.fifo.size(), static_cast<std::size_t>(state.fifoLength * kDims));
        if (chunk == 6) {
            EXPECT_EQ(state.spkcacheLength, 0);
        }
        if (chunk == 7) {
            EXPECT_EQ(state.spkcacheLength, 31);  // 42 rows: 31 move, 11 stay
            EXPECT_EQ(state.fifoLength, 11);
            // The cache holds embeddings without predictions at this stage; they are expected once
            // it has been compressed.
            EXPECT_FALSE(state.spkcachePreds.has_value());
        }
    }
    // The seventh move reaches 217 rows and is compressed back to 188.
    const auto firstFull = std::find(cacheAfterChunk.begin(), cacheAfterChunk.end(), 188);
    ASSERT_NE(firstFull, cacheAfterChunk.end());
    // Six moves of 31 rows give 186. Stepping back one entry is valid because the cache is still
    // empty after the first chunks.
    EXPECT_EQ(*(firstFull - 1), 186);
    ASSERT_TRUE(state.spkcachePreds.has_value());
    EXPECT_EQ(state.spkcacheLength, 188);
    EXPECT_EQ(state.spkcache.size(), 188U * kDims);

    // Slot order, time order within a slot, at least three silence rows per slot;
    // slot 3 never spoke above 0.5, so it holds silence rows only.
    const auto& preds = *state.spkcachePreds;
    std::int64_t silenceRows = 0;
    std::int64_t lastSlot = -1;
    float lastFrame = -1.0F;
    for (std::int64_t row = 0; row < 188; ++row) {
        const auto begin = preds.begin() + row * kSlots;
        // The exact comparison with zero is enough to find silence rows, since the lowest
        // probability fed in is 0.05.
        if (std::all_of(begin, begin + kSlots, [](float p) { return p == 0.0F; })) {
            ++silenceRows;
            continue;
        }
        const auto slot = std::max_element(begin, begin + kSlots) - begin;
        EXPECT_NE(slot, 3);
        const float frame = state.spkcache[static_cast<std::size_t>(row * kDims)];
        // Rows must ascend by slot, then by frame. Starting lastSlot at -1 lets the first speech
        // row pass, and silence rows leave both values untouched.
        EXPECT_TRUE(slot > lastSlot || (slot == lastSlot && frame > lastFrame)) << "row " << row;
        // The slot comes from the predictions and the frame from the embedding, so this fails if
        // the two arrays lose their row pairing.
        EXPECT_EQ(streamProbability(static_cast<std::int64_t>(frame), slot), 0.9F);
        lastSlot = slot;
        lastFrame = frame;
    }
    // Four slots with at least three silence rows each.
    EXPECT_GE(silenceRows, 12);
}

TEST(SortformerStateUpdater, SilenceProfileAveragesQuietFrames) {
    auto config = SortformerConfig::defaultConfig();
    const SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    std::vector<float> embeddings(3 * kDims);
    std::fill(embeddings.begin(), embeddings.begin() + kDims, 2.0F);
    // The loud value 50 exposes a wrong threshold comparison: counting this frame would raise the
    // mean from (2 + 4) / 2 = 3 to about 18.7.
    std::fill(embeddings.begin() + kDims, embeddings.begin() + 2 * kDims, 50.0F);
    std::fill(embeddings.begin() + 2 * kDims, embeddings.end(), 4.0F);
    // Sums 0.1 (silent), exactly the threshold (not silent), 0.0 (silent).
    const std::vector<float> preds{0.05F, 0.05F, 0.0F, 0.0F, 0.1F, 0.1F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F};
    updater.updateSilenceProfile(state, embeddings, preds, 3);
    EXPECT_EQ(state.silenceFrameCount, 2);
    EXPECT_FLOAT_EQ(state.meanSilenceEmbedding[0], 3.0F);
    EXPECT_FLOAT_EQ(state.meanSilenceEmbedding[kDims - 1], 3.0F);
}

TEST(SortformerStateUpdater, ScoresAndSigmoid) {
    const auto config = SortformerConfig::defaultConfig();
    const SortformerStateUpdater updater(config);
    const std::vector<float> preds{0.9F, 0.1F, 0.0F, 0.0F};
    const auto scores = updater.logPredictionScores(preds, 1);
    // Probabilities and their complements are floored at 0.25 before the logarithm, so 1 - 0.9
    // counts as 0.25. Slots 2 and 3 add log(1) = 0. The constant 0.6931472 is ln 2, and the
    // expected scores are about 0.48 and -2.08.
    const float common = std::log(1.0F - 0.75F) + std::log(1.0F - 0.1F);
    EXPECT_NEAR(scores[0], std::log(0.9F) - std::log(0.25F) + 0.6931472F + common, 1e-5);
    EXPECT_NEAR(scores[1], std::log(0.25F) - std::log(0.9F) + 0.6931472F + common, 1e-5);
    const auto sigmoid = SortformerStateUpdater::applySigmoid(std::vector<float>{0.0F, 100.0F});
    EXPECT_FLOAT_EQ(sigmoid[0], 0.5F);
    EXPECT_FLOAT_EQ(sigmoid[1], 1.0F);
    std::vector<float> out(1);
    // Input and output must have equal sizes; two values into one must throw.
    EXPECT_THROW(ombrisonic::vectorLog(std::vector<float>{1.0F, 2.0F}, out), std::invalid_argument);
}

}  // namespace
