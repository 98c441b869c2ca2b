/*
 * Checks the streaming front end that turns raw samples into the mel chunks the model reads. The
 * tests queue a synthetic two-tone signal, pull chunks until none is left, and compare the values
 * across different ways of cutting the audio and across a rollback. The sizes come from the
 * metadata of one model fixture, so the literal 640, 176 and 368 hold for that fixture alone. The
 * tail of a signal needs a drain with silence before the last read, or its right context never
 * fills.
 */
#include "ombrisonic/diarization/lseend/LSEENDFeatureProvider.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ombrisonic::LSEENDFeatureProvider;
using ombrisonic::LSEENDMetadata;
using ombrisonic::LSEENDModel;
using ombrisonic::StreamingChunkQueue;
namespace ml = platform::ml;

// chunk 4, subsampling 2, hop 80, window 200 (FFT 256), context 1, 3 bands, delay 1:
// audio chunks of 640 samples with 176 of context, mel chunks of 8 frames plus 1.
LSEENDMetadata frontEndMetadata() {
    // Static, so the fixture is loaded once per run; callers get their own copy of the metadata.
    static const LSEENDModel model(tvtest::fixturePath("diarization/streaming/lseend/state_step.onnx"),
                                   ml::ComputeUnits::cpuOnly);
    return model.metadata();
}

std::vector<float> frontEndSignal(std::size_t n) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i) samples[i] = 0.2F * std::sin(0.3F * static_cast<float>(i)) + 0.05F * std::sin(1.7F * static_cast<float>(i));
    return samples;
}

// Copies the mel values out before asking for the next chunk, so the result stays valid even if
// the provider fills the same input again. Leaves the provider with no chunk ready.
std::vector<std::vector<float>> drainFeatures(LSEENDFeatureProvider& provider) {
    std::vector<std::vector<float>> chunks;
    while (auto* input = provider.emitNextChunk()) {
        const auto& mel = *input->melFeatures();
        chunks.emplace_back(mel.data<float>(), mel.data<float>() + mel.count());
    }
    return chunks;
}

TEST(StreamingChunkQueue, OverlappingChunks) {
    // A window is 4 + 2 + 1 = 7 floats and moves on by 4. The queue starts with two zeros, so four
    // samples give 6 floats and no chunk, while nine samples give 11, which is 7 + 4 and so
    // exactly two chunks.
    StreamingChunkQueue queue(4, 2, 1, 1);
    EXPECT_FALSE(queue.isEmpty());
    EXPECT_EQ(queue.unreadFloats(), 2);
    queue.append(std::vector<float>{1, 2, 3, 4});
    EXPECT_FALSE(queue.hasChunk());
    queue.append(std::vector<float>{5, 6, 7, 8, 9});
    EXPECT_EQ(queue.readyChunks(), 2);
    const auto first = queue.popNextChunk();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(std::vector<float>(first->begin(), first->end()), (std::vector<float>{0, 0, 1, 2, 3, 4, 5}));
    const auto rest = queue.popAllChunks();
    ASSERT_TRUE(rest.has_value());
    EXPECT_EQ(std::vector<float>(rest->begin(), rest->end()), (std::vector<float>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(queue.popNextChunk().has_value());
    queue.reset();
    EXPECT_EQ(queue.unreadFloats(), 2);
}

TEST(LSEENDFeatureProvider, PiecesOfAnySizeGiveTheSameChunks) {
    const auto m = frontEndMetadata();
    EXPECT_EQ(LSEENDFeatureProvider(m).flushSampleCount(), 368);
    LSEENDFeatureProvider empty(m);
    EXPECT_EQ(empty.readyChunks(), 0);
    EXPECT_EQ(empty.emitNextChunk(), nullptr);

    const auto samples = frontEndSignal(5000);
    LSEENDFeatureProvider whole(m);
    whole.enqueueAudio(samples);
    whole.drainRightContextWithSilence(true);
    const auto expected = drainFeatures(whole);
    // 5000 samples fill seven whole steps of 640 (4480); the remaining 520 have to come out
    // through the drain as an eighth chunk.
    ASSERT_GE(expected.size(), 8U);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{10000}}) {
        LSEENDFeatureProvider provider(m);
        std::vector<std::vector<float>> got;
        for (std::size_t at = 0; at < samples.size(); at += piece) {
            // The last piece may be short: with 7 samples a piece, 714 pieces cover 4998 and the
            // last one holds 2. Only the 7-sample run passes true as third argument, so that
            // setting must not change the features either.
            provider.enqueueAudio(std::span(samples).subspan(at, std::min(piece, samples.size() - at)), std::nullopt,
                                  piece == 7);
            for (auto& chunk : drainFeatures(provider)) got.push_back(std::move(chunk));
        }
        provider.drainRightContextWithSilence(true);
        for (auto& chunk : drainFeatures(provider)) got.push_back(std::move(chunk));
        ASSERT_EQ(got.size(), expected.size()) << piece;
        for (std::size_t i = 0; i < got.size(); ++i) {
            for (std::size_t v = 0; v < got[i].size(); ++v) ASSERT_NEAR(got[i][v], expected[i][v], 1e-4) << piece;
        }
    }
}

TEST(LSEENDFeatureProvider, WarmUpAndDrain) {
    const auto m = frontEndMetadata();
    LSEENDFeatureProvider provider(m);
    // 1456 samples are exactly two chunks plus their context, and only the first chunk may report
    // a warm-up frame.
    provider.enqueueAudio(frontEndSignal(2 * 640 + 176));
    auto* first = provider.emitNextChunk();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->warmupFrames(), 1);
    auto* second = provider.emitNextChunk();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->warmupFrames(), 0);
    provider.enqueueAudio(frontEndSignal(123));
    provider.drainRightContextWithSilence(false);
    // After the drain the unread audio must be the 176 samples of context plus whole chunks, for
    // example 816, despite the odd 123 samples added.
    EXPECT_EQ((provider.unreadAudioFloats() - 176) % 640, 0);
}

TEST(LSEENDFeatureProvider, SnapshotsRollbackAndReset) {
    const auto m = frontEndMetadata();
    LSEENDFeatureProvider provider(m);
    provider.enqueueAudio(frontEndSignal(3000));
    const auto snapshot = provider.takeSnapshot();
    auto* input = provider.emitNextChunk();
    ASSERT_NE(input, nullptr);
    const auto scale = input->state().encRetScale;
    scale->setValue(std::int64_t{0}, 4.0);  // as a prediction would
    // Starts at the second chunk, since the first was already emitted above.
    const auto before = drainFeatures(provider);

    provider.rollback(snapshot, true);
    EXPECT_EQ(input->state().encRetScale->value(std::int64_t{0}), 4.0);
    // Drops the first chunk again so that both drains start at the same place; the comparison is
    // exact because the same samples are processed twice.
    provider.emitNextChunk();
    const auto again = drainFeatures(provider);
    EXPECT_EQ(again, before);

    // With false the rollback also restores the model state, so the 4.0 written after the snapshot
    // goes back to 0.
    provider.rollback(snapshot, false);
    EXPECT_EQ(input->state().encRetScale->value(std::int64_t{0}), 0.0);
    provider.reset();
    EXPECT_EQ(provider.readyChunks(), 0);
    EXPECT_EQ(provider.emitNextChunk(), nullptr);
}

}  // namespace
