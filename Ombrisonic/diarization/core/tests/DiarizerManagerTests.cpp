/*
 * Runs complete diarization on synthetic voice recordings with fixture models and checks speaker
 * ids, times, progress reports and refusals. A manager has to be given its models before it can
 * process audio, and readyManager does both steps. The speaker database lives in the manager and
 * carries over from one call to the next, so tests build their own manager. Where segment times
 * are compared, turns start and end on segmentation frame boundaries.
 */
#include "ombrisonic/diarization/DiarizationDER.h"
#include "ombrisonic/diarization/DiarizerManager.h"

#include "DiarizationVoices.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dltest::VoiceTurn;
using ombrisonic::DiarizerConfig;
using ombrisonic::DiarizerError;
using ombrisonic::DiarizerManager;
using ombrisonic::DiarizerModels;

// Ten seconds at 16 kHz, the length of one chunk in the default configuration.
constexpr std::int64_t chunkSamples = 160000;
// Samples per segmentation frame: 270 / 16000 = 0.016875 s, the factor behind the expected times
// below.
constexpr std::int64_t frame = 270;

DiarizerModels managerModels() {
    return DiarizerModels::load(tvtest::fixturePath("diarization/pyannote_segmentation.onnx"),
                                tvtest::fixturePath("diarization/wespeaker_v2.onnx"));
}

std::unique_ptr<DiarizerManager> readyManager(DiarizerConfig config = DiarizerConfig::defaultConfig()) {
    auto manager = std::make_unique<DiarizerManager>(config);
    manager->initialize(managerModels());
    return manager;
}

// Six 10 s chunks, three turns each on chunk-local frame boundaries, voices
// cycling 0, 1, 2 from the start; no turn crosses a chunk edge.
std::vector<VoiceTurn> sixtySecondTurns() {
    std::vector<VoiceTurn> turns;
    // Frame ranges within a chunk, with 20 silent frames (0.3375 s) between turns. The last one
    // ends at sample 580 × 270 = 156600, before the chunk's end at 160000.
    const std::int64_t bounds[3][2] = {{0, 200}, {220, 400}, {420, 580}};
    int voice = 0;
    for (std::int64_t chunk = 0; chunk < 6; ++chunk) {
        for (const auto& b : bounds) {
            turns.push_back({voice, chunk * chunkSamples + b[0] * frame, chunk * chunkSamples + b[1] * frame});
            voice = (voice + 1) % 3;
        }
    }
    return turns;
}

TEST(DiarizerManager, ThreeVoicesKnownAnswer) {
    const auto turns = sixtySecondTurns();
    const auto audio = dltest::voiceRecording(turns, 6 * chunkSamples);
    auto manager = readyManager();
    const auto result = manager->performCompleteDiarization(audio);
    ASSERT_EQ(result.segments.size(), turns.size());
    std::vector<ombrisonic::DERSpeakerSegment> reference;
    std::vector<ombrisonic::DERSpeakerSegment> hypothesis;
    for (std::size_t i = 0; i < turns.size(); ++i) {
        const auto& segment = result.segments[i];
        // New speakers are numbered from 1 in order of first appearance. The voices first appear
        // as 0, 1, 2, so voice v must get id v + 1 in all six chunks.
        EXPECT_EQ(segment.speakerId, std::to_string(turns[i].voice + 1)) << i;
        EXPECT_NEAR(segment.startTimeSeconds, static_cast<double>(turns[i].start) / 16000.0, 1e-4) << i;
        EXPECT_NEAR(segment.endTimeSeconds, static_cast<double>(turns[i].end) / 16000.0, 1e-4) << i;
        EXPECT_GT(segment.qualityScore, 0.0F);
        reference.push_back({turns[i].label(), turns[i].start / 16000.0, turns[i].end / 16000.0});
        hypothesis.push_back({segment.speakerId, segment.startTimeSeconds, segment.endTimeSeconds});
    }
    // The labels differ on the two sides ("voice0" against "1"), so a zero rate also depends on
    // the mapping found between them.
    const auto der = ombrisonic::DiarizationDER::compute(reference, hypothesis, 0.01, 0.05);
    EXPECT_EQ(der.der, 0.0);
    EXPECT_EQ(der.mapping.at("1"), "voice0");
    EXPECT_EQ(manager->speakerManager.speakerIds(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_FALSE(result.speakerDatabase.has_value());
    EXPECT_FALSE(result.timings.has_value());
    EXPECT_FALSE(result.chunkEmbeddings.has_value());

    // A second call keeps the database: a new voice becomes "4", a known one keeps its id.
    const auto next = dltest::voiceRecording({{3, 0, 200 * frame}, {1, 220 * frame, 400 * frame}}, chunkSamples);
    const auto second = manager->performCompleteDiarization(next);
    ASSERT_EQ(second.segments.size(), 2U);
    EXPECT_EQ(second.segments[0].speakerId, "4");
    EXPECT_EQ(second.segments[1].speakerId, "2");
}

TEST(DiarizerManager, DebugResultsChunkEmbeddingsAndTimeShift) {
    auto config = DiarizerConfig::defaultConfig();
    // With these two switches on, the result carries the database, timings and chunk embeddings
    // that the default configuration leaves empty.
    config.debugMode = true;
    config.exposeChunkEmbeddings = true;
    auto manager = readyManager(config);
    const auto audio = dltest::voiceRecording({{0, 10 * frame, 300 * frame}}, chunkSamples);
    const auto result = manager->performCompleteDiarization(audio, 16000, 100.0);
    ASSERT_EQ(result.segments.size(), 1U);
    // The start offset of 100 s is added to reported times: frame 10 begins at 100 + 0.16875 s.
    EXPECT_NEAR(result.segments[0].startTimeSeconds, 100.0 + 10 * 0.016875, 1e-4);
    ASSERT_TRUE(result.chunkEmbeddings);
    ASSERT_EQ(result.chunkEmbeddings->size(), 1U);
    const auto& chunk = result.chunkEmbeddings->front();
    EXPECT_EQ(chunk.speakerId, "1");
    // The index is the speaker's slot within the chunk and counts from 0, while database ids count
    // from 1.
    EXPECT_EQ(chunk.speakerIndex, 0);
    EXPECT_NEAR(chunk.startTimeSeconds, 100.0 + 10 * 0.016875, 1e-9);
    EXPECT_NEAR(chunk.endTimeSeconds, 100.0 + 300 * 0.016875, 1e-9);
    EXPECT_TRUE(chunk.rho128.empty());
    ASSERT_TRUE(result.speakerDatabase);
    EXPECT_EQ(result.speakerDatabase->size(), 1U);
    ASSERT_TRUE(result.timings);
    EXPECT_EQ(result.timings->audioLoadingSeconds, 0.0);
    EXPECT_GT(result.timings->segmentationSeconds, 0.0);
}

TEST(DiarizerManager, ChunksAndProgress) {
    auto manager = readyManager();
    std::vector<double> progress;
    const std::vector<float> audio(25 * 16000, 0.0F);
    manager->performCompleteDiarization(audio, 16000, 0.0, [&](double f) { progress.push_back(f); });
    // Progress is the audio covered so far over the total, capped at 1: 10 / 25, 20 / 25, then the
    // short third chunk. The last 1.0 is a closing report after the chunks, which is why empty
    // audio still reports once.
    EXPECT_EQ(progress, (std::vector<double>{0.4, 0.8, 1.0, 1.0}));
    progress.clear();
    const auto empty = manager->performCompleteDiarization({}, 16000, 0.0, [&](double f) { progress.push_back(f); });
    EXPECT_TRUE(empty.segments.empty());
    EXPECT_EQ(progress, std::vector<double>{1.0});

    auto overlapping = DiarizerConfig::defaultConfig();
    overlapping.chunkOverlap = 2.0F;
    auto eight = readyManager(overlapping);
    progress.clear();
    eight->performCompleteDiarization(std::vector<float>(16 * 16000, 0.0F), 16000, 0.0,
                                     [&](double f) { progress.push_back(f); });
    // With 2 s of overlap the chunks advance by 8 s, and progress counts these advances: 8 / 16,
    // 16 / 16, then the closing report. Counting chunk ends would give 10 / 16 first.
    EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0, 1.0}));
}

TEST(DiarizerManager, OverlappedAudioIsDiarizedTwice) {
    auto config = DiarizerConfig::defaultConfig();
    config.chunkOverlap = 2.0F;
    auto manager = readyManager(config);
    // Voice 0 from 8.5 s to 9.9 s sits in the shared 2 s of chunks 0 and 1.
    const auto audio = dltest::voiceRecording({{2, 136000, 158400}}, 20 * 16000);
    const auto result = manager->performCompleteDiarization(audio);
    // Chunk 0 covers 0 to 10 s and chunk 1 covers 8 to 18 s. Each reports the turn, and the two
    // copies are not merged.
    EXPECT_EQ(result.segments.size(), 2U);
}

TEST(DiarizerManager, RefusesWhatItCannotRun) {
    DiarizerManager bare;
    EXPECT_FALSE(bare.isAvailable());
    const std::vector<float> audio(16000, 0.0F);
    // Turns the thrown error into its kind. A call that does not throw yields invalidArrayBounds,
    // a kind that no check here expects, so an unexpected success fails the comparison.
    auto kind = [](auto&& call) {
        try {
            call();
        } catch (const DiarizerError& error) {
            return error.kind();
        }
        return DiarizerError::Kind::invalidArrayBounds;
    };
    EXPECT_EQ(kind([&] { bare.performCompleteDiarization(audio); }), DiarizerError::Kind::notInitialized);
    EXPECT_EQ(kind([&] { bare.extractSpeakerEmbedding(audio); }), DiarizerError::Kind::notInitialized);
    // 0.4 s rounds to a chunk of 0 s, an overlap equal to the duration leaves no advance, and NaN
    // and 1e30 give no usable sample count. The configuration is judged when audio is processed,
    // so building and initialising the manager still succeeds.
    for (const auto& [duration, overlap] : {std::pair{0.4F, 0.0F}, std::pair{10.0F, 10.0F},
                                            std::pair{std::nanf(""), 0.0F}, std::pair{1e30F, 0.0F}}) {
        auto config = DiarizerConfig::defaultConfig();
        config.chunkDuration = duration;
        config.chunkOverlap = overlap;
        auto manager = readyManager(config);
        EXPECT_EQ(kind([&] { manager->performCompleteDiarization(audio); }), DiarizerError::Kind::processingFailed)
            << duration << " " << overlap;
    }
    auto manager = readyManager();
    // Cleanup makes the manager unavailable until it is initialised again, but the embedding
    // extractor stays in place.
    manager->cleanup();
    EXPECT_FALSE(manager->isAvailable());
    EXPECT_TRUE(manager->embeddingExtractor);
    EXPECT_EQ(kind([&] { manager->performCompleteDiarization(audio); }), DiarizerError::Kind::notInitialized);
}

TEST(DiarizerManager, DatabaseThresholdsFollowTheClusteringThreshold) {
    auto config = DiarizerConfig::defaultConfig();
    config.clusteringThreshold = 0.5F;
    config.minEmbeddingUpdateDuration = 3.0F;
    const DiarizerManager manager(config);
    // The two thresholds lie on either side of the clustering threshold: 0.5 gives 0.6 and 0.4.
    // The update duration is passed on unchanged.
    EXPECT_FLOAT_EQ(manager.speakerManager.speakerThreshold, 0.6F);
    EXPECT_FLOAT_EQ(manager.speakerManager.embeddingThreshold, 0.4F);
    EXPECT_FLOAT_EQ(manager.speakerManager.minEmbeddingUpdateDuration, 3.0F);
}

TEST(DiarizerManager, ChunkDurationRoundsToWholeSeconds) {
    // The first report shows the chunk length in use: 10.4 becomes 10 s, or 10 / 20 = 0.5, and
    // 10.5 becomes 11 s, or 11 / 20 = 0.55. A half therefore rounds up.
    for (const auto& [duration, firstProgress] : {std::pair{10.4F, 0.5}, std::pair{10.5F, 0.55}}) {
        auto config = DiarizerConfig::defaultConfig();
        config.chunkDuration = duration;
        auto manager = readyManager(config);
        std::vector<double> progress;
        manager->performCompleteDiarization(std::vector<float>(20 * 16000, 0.0F), 16000, 0.0,
                                           [&](double f) { progress.push_back(f); });
        EXPECT_DOUBLE_EQ(progress.front(), firstProgress);
    }
}

TEST(DiarizerManager, WholeRecordingEmbeddingAndSeeding) {
    auto manager = readyManager();
    const auto embedding = manager->extractSpeakerEmbedding(dltest::voiceRecording({{1, 0, 80000}}, 80000));
    ASSERT_EQ(embedding.size(), 256U);
    // The fixture embedding model answers voice 1 on dimension 64, so a positive value there shows
    // that the right voice was heard.
    EXPECT_GT(embedding[64], 0.0F);
    EXPECT_TRUE(manager->validateEmbedding(embedding));

    // The seeded speaker's id is reused when the same voice is heard, so the segment reads "Ada"
    // and not a new number.
    manager->initializeKnownSpeakers({ombrisonic::Speaker("Ada", std::nullopt, embedding)});
    const auto result = manager->performCompleteDiarization(dltest::voiceRecording({{1, 0, 300 * frame}}, chunkSamples));
    ASSERT_EQ(result.segments.size(), 1U);
    EXPECT_EQ(result.segments[0].speakerId, "Ada");
}

TEST(DiarizerManager, SharedFramesGiveNoSegments) {
    auto manager = readyManager();
    // Voices 0 and 1 always together: both masks are empty.
    const auto audio = dltest::voiceRecording({{0, 0, chunkSamples}, {1, 0, chunkSamples}}, chunkSamples);
    EXPECT_TRUE(manager->performCompleteDiarization(audio).segments.empty());
    // A voice without frames of its own must not enter the database either.
    EXPECT_EQ(manager->speakerManager.speakerCount(), 0);
}

}  // namespace
