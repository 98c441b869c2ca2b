/*
 * Feeds made-up model outputs to Nemotron3StateUpdater and follows how frames move through the
 * streaming state. New core frames enter the FIFO, older ones are popped into the speaker cache,
 * and a cache that grows too long is compressed. The outputs must be built from the current state
 * before each update, because their predictions also cover the rows already held in cache and
 * FIFO.
 */
#include "ombrisonic/diarization/nemotron3/Nemotron3StateUpdater.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ombrisonic::Nemotron3Config;
using ombrisonic::Nemotron3StateUpdater;
using ombrisonic::Nemotron3StreamingState;

constexpr std::int64_t kNemoSlots = 8;
constexpr std::int64_t kNemoDims = 512;

// One fast-preset model output (13 window rows, 9 core) after the state's cache and FIFO rows.
struct NemoOutput {
    std::vector<float> embeddings;
    std::vector<float> preds;
    std::vector<float> highRes;
};

// Each embedding row is filled with its own frame number, so a test can tell which frame ended up
// where. Predictions start at the oldest held row, and one of three slots is active for 30 frames
// at a time: frame 65 gives 65 / 30 = 2, so slot 2 gets the activity and the other slots 0.05.
NemoOutput nemoOutput(const Nemotron3StreamingState& state, std::int64_t firstFrame, float activity) {
    NemoOutput out;
    for (std::int64_t r = 0; r < 13; ++r) out.embeddings.insert(out.embeddings.end(), kNemoDims, static_cast<float>(firstFrame + r));
    const auto rows = state.spkcacheLength + state.fifoLength + 13;
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t s = 0; s < kNemoSlots; ++s) {
            const auto frame = firstFrame + r - state.spkcacheLength - state.fifoLength;
            out.preds.push_back(s == (frame / 30) % 3 ? activity : 0.05F);
        }
    }
    for (const float p : out.preds) out.highRes.insert(out.highRes.end(), 8, p);
    // Each 10 ms row repeats its frame row: 8 rows per frame, frame-major.
    std::vector<float> highRes;
    for (std::int64_t r = 0; r < rows; ++r) {
        for (int u = 0; u < 8; ++u) {
            highRes.insert(highRes.end(), out.preds.begin() + r * kNemoSlots, out.preds.begin() + (r + 1) * kNemoSlots);
        }
    }
    out.highRes = std::move(highRes);
    return out;
}

TEST(Nemotron3StateUpdater, FastPresetPopsAndCompresses) {
    const auto config = Nemotron3Config::fast();
    const Nemotron3StateUpdater updater(config, std::vector<float>(kNemoDims, -1.0F));
    Nemotron3StreamingState state(config);
    std::vector<std::int64_t> fifo;
    std::vector<std::int64_t> cache;
    for (int chunk = 0; chunk < 40; ++chunk) {
        const auto out = nemoOutput(state, chunk * 9, 0.9F);
        // Of 13 window rows, 0 are left context and 4 are look-ahead, which leaves 9 core frames,
        // or 72 high-resolution rows at 8 per frame.
        const auto result = updater.update(state, out.embeddings, 13, out.preds, out.highRes, 0, 4);
        EXPECT_EQ(result.frameCount, 72);
        fifo.push_back(state.fifoLength);
        cache.push_back(state.spkcacheLength);
    }
    // The fifth chunk brings the FIFO to 45 frames; 40 are popped into the cache and 5 stay.
    EXPECT_EQ(std::vector<std::int64_t>(fifo.begin(), fifo.begin() + 5), (std::vector<std::int64_t>{9, 18, 27, 36, 5}));
    EXPECT_EQ(cache[4], 40);
    EXPECT_TRUE(state.spkcacheCompressed);
    // 40 chunks bring in 360 frames, more than the cache keeps, so its length settles at 264
    // through compression.
    EXPECT_EQ(state.spkcacheLength, 264);
    // One silence slot per speaker at least; only slots 0 ... 2 ever spoke.
    std::int64_t silence = 0;
    for (std::int64_t row = 0; row < 264; ++row) {
        const auto begin = state.spkcachePreds.begin() + row * kNemoSlots;
        // nemoOutput never predicts below 0.05, so an all-zero row can only be a silence row put
        // in by the updater. Its embedding must then be the -1 vector given to the constructor.
        if (std::all_of(begin, begin + kNemoSlots, [](float p) { return p == 0.0F; })) {
            ++silence;
            EXPECT_EQ(state.spkcache[static_cast<std::size_t>(row * kNemoDims)], -1.0F);
        }
    }
    EXPECT_GE(silence, 8);
}

TEST(Nemotron3StateUpdater, ChunkWithoutValidFramesEmptiesTheFifo) {
    const auto config = Nemotron3Config::fast();
    const Nemotron3StateUpdater updater(config, std::vector<float>(kNemoDims, 0.0F));
    Nemotron3StreamingState state(config);
    auto out = nemoOutput(state, 0, 0.9F);
    updater.update(state, out.embeddings, 13, out.preds, out.highRes, 0, 4);
    // The state now holds 9 FIFO rows, so the predictions have to be rebuilt with 9 + 13 = 22
    // rows.
    out = nemoOutput(state, 9, 0.9F);
    const auto result = updater.update(state, out.embeddings, 0, out.preds, out.highRes, 0, 4);
    EXPECT_EQ(result.frameCount, 0);
    EXPECT_EQ(state.fifoLength, 0);
    EXPECT_EQ(state.spkcacheLength, 9);
    // Row 8 of the cache still holds frame 8, so the 9 frames moved over from the FIFO in order.
    EXPECT_EQ(state.spkcache[8 * kNemoDims], 8.0F);
}

// With every slot at 0.5 no frame counts as speech worth keeping. All 264 rows become the silence
// embedding with zero predictions, and none of the input value 1 survives.
TEST(Nemotron3StateUpdater, QuietCacheBecomesSilence) {
    const auto config = Nemotron3Config::fast();
    const Nemotron3StateUpdater updater(config, std::vector<float>(kNemoDims, 7.0F));
    std::vector<float> embeddings(300 * kNemoDims, 1.0F);
    std::vector<float> preds(300 * kNemoSlots, 0.5F);
    const auto [cache, cachePreds] = updater.compressSpkcache(embeddings, preds, 300);
    EXPECT_EQ(cache.size(), 264U * kNemoDims);
    EXPECT_TRUE(std::all_of(cache.begin(), cache.end(), [](float v) { return v == 7.0F; }));
    EXPECT_TRUE(std::all_of(cachePreds.begin(), cachePreds.end(), [](float v) { return v == 0.0F; }));
}

TEST(Nemotron3StateUpdater, ShortOutputsAreRefused) {
    const auto config = Nemotron3Config::fast();
    const Nemotron3StateUpdater updater(config, std::vector<float>(kNemoDims, 0.0F));
    Nemotron3StreamingState state(config);
    const auto out = nemoOutput(state, 0, 0.9F);
    // 10 values are far fewer than the 13 × 8 = 104 needed for an empty state. The sizes must be
    // checked before the FIFO is touched, as the length test below requires.
    EXPECT_THROW(updater.update(state, out.embeddings, 13, std::span(out.preds).first(10), out.highRes, 0, 4),
                 ombrisonic::Nemotron3Error);
    EXPECT_EQ(state.fifoLength, 0);
}

}  // namespace
