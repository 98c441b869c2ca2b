/*
 * Checks how audio or mel features are cut into chunks with a core and look-ahead context. The
 * streaming frontend takes samples through appendAudio and hands out chunks through nextChunk,
 * whose argument says whether the input has ended. The feature loader cuts an already computed
 * spectrogram by the same rules, which makes it the reference for the streaming path.
 */
#include "ombrisonic/diarization/nemotron3/Nemotron3Frontend.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ombrisonic::AudioMelSpectrogram;
using ombrisonic::Nemotron3Chunk;
using ombrisonic::Nemotron3Config;
using ombrisonic::Nemotron3FeatureLoader;
using ombrisonic::Nemotron3StreamingFrontend;

// Two sines of different frequency, computed from the sample index alone, so every run sees the
// same non-constant input.
std::vector<float> nemoSignal(std::size_t n) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
        samples[i] = 0.3F * std::sin(0.05F * static_cast<float>(i)) + 0.1F * std::sin(0.31F * static_cast<float>(i));
    }
    return samples;
}

TEST(Nemotron3Frontend, FirstChunkWaitsForItsLookAhead) {
    Nemotron3StreamingFrontend frontend(Nemotron3Config::low());
    const auto samples = nemoSignal(16736);
    // One sample short of what the first chunk needs. The next append supplies it and completes
    // 104 frames: 72 of core and 32 of look-ahead.
    frontend.appendAudio(std::span(samples).first(16735));
    EXPECT_FALSE(frontend.nextChunk(false).has_value());
    frontend.appendAudio(std::span(samples).subspan(16735));
    const auto chunk = frontend.nextChunk(false);
    ASSERT_TRUE(chunk.has_value());
    EXPECT_EQ(chunk->length, 104);
    EXPECT_EQ(chunk->leftOffset, 0);
    EXPECT_EQ(chunk->rightOffset, 32);
    // Consumed audio must be dropped once its frames exist, or memory would grow with the length
    // of the stream.
    EXPECT_LE(frontend.bufferedSamples(), 512);
}

// Flushing without audio gives no chunk. A single sample still gives one frame with no look-ahead,
// and a second flush finds nothing left.
TEST(Nemotron3Frontend, FlushEdges) {
    Nemotron3StreamingFrontend frontend(Nemotron3Config::low());
    EXPECT_FALSE(frontend.nextChunk(true).has_value());
    frontend.appendAudio(std::vector<float>{0.5F});
    const auto chunk = frontend.nextChunk(true);
    ASSERT_TRUE(chunk.has_value());
    EXPECT_EQ(chunk->length, 1);
    EXPECT_EQ(chunk->rightOffset, 0);
    EXPECT_FALSE(frontend.nextChunk(true).has_value());
}

TEST(Nemotron3Frontend, PiecesMatchTheWholeRecording) {
    const auto config = Nemotron3Config::low();
    const auto samples = nemoSignal(40000);
    AudioMelSpectrogram::Options options = ombrisonic::nemotron3MelOptions();
    options.preemph = 0.97F;
    AudioMelSpectrogram whole(options);
    auto features = whole.computeFlat(samples, 0.0F, AudioMelSpectrogram::PaddingMode::center, std::nullopt);
    const auto frames = features.melLength;
    Nemotron3FeatureLoader loader(config, features.mel, frames, features.numFrames);
    std::vector<Nemotron3Chunk> expected;
    while (auto chunk = loader.next()) expected.push_back(std::move(*chunk));

    // Pieces of 1, 7 and 10000 samples must all give the same chunks, so results cannot depend on
    // how the caller splits the audio.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{10000}}) {
        Nemotron3StreamingFrontend frontend(config);
        std::vector<Nemotron3Chunk> got;
        for (std::size_t at = 0; at < samples.size(); at += piece) {
            // The last piece may be shorter: with pieces of 7 it starts at 39998 and holds 2
            // samples.
            frontend.appendAudio(std::span(samples).subspan(at, std::min(piece, samples.size() - at)));
            while (auto chunk = frontend.nextChunk(false)) got.push_back(std::move(*chunk));
        }
        while (auto chunk = frontend.nextChunk(true)) got.push_back(std::move(*chunk));
        // Equal counts show that no frame was lost or computed twice at a piece boundary.
        EXPECT_EQ(frontend.melFramesComputed(), frames);
        ASSERT_EQ(got.size(), expected.size()) << piece;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].length, expected[i].length);
            EXPECT_EQ(got[i].leftOffset, expected[i].leftOffset);
            EXPECT_EQ(got[i].rightOffset, expected[i].rightOffset);
            for (std::size_t v = 0; v < got[i].features.size(); ++v) {
                ASSERT_NEAR(got[i].features[v], expected[i].features[v], 2e-3) << "chunk " << i << " value " << v;
            }
        }
    }
}

TEST(Nemotron3FeatureLoader, CoresOfAHundredFiftyFrames) {
    Nemotron3FeatureLoader loader(Nemotron3Config::low(), std::vector<float>(150 * 128, 1.0F), 150, 150);
    std::vector<std::array<std::int64_t, 3>> got;
    while (auto chunk = loader.next()) {
        // Records core, length and look-ahead; the core is the length without both offsets.
        got.push_back({chunk->length - chunk->leftOffset - chunk->rightOffset, chunk->length, chunk->rightOffset});
        // The buffer keeps its full 104 rows even when fewer are valid, as in the last chunk with
        // length 6.
        EXPECT_EQ(chunk->features.size(), 104U * 128U);
    }
    // 150 frames split into cores of 72, 72 and 6. After the second core only 6 frames remain, so
    // its look-ahead shrinks from 32 to 6 and its length is 72 + 6 = 78.
    const std::vector<std::array<std::int64_t, 3>> expected{{72, 104, 32}, {72, 78, 6}, {6, 6, 0}};
    EXPECT_EQ(got, expected);
    Nemotron3FeatureLoader empty(Nemotron3Config::low(), {}, 0, 0);
    EXPECT_FALSE(empty.next().has_value());
}

}  // namespace
