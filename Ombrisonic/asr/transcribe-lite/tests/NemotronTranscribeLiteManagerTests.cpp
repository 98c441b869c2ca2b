/*
 * Exercises the manager end to end on small fixture models whose outputs can be worked out by
 * hand. The tests cover the shortest accepted audio, the seams between encoder and CTC windows,
 * word timing, reported durations, and the refusal of wrong table sizes or tensor types.
 * liteModels() builds the bundle in memory for each test, loading only the two networks from disk.
 */
#include "ombrisonic/asr/transcribe-lite/NemotronTranscribeLiteManager.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/transcribe-lite/TranscribeLiteDecoding.h"
#include "ombrisonic/foundation/AudioMelSpectrogram.h"
#include "platform/ml/Float16.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace transcribe_lite_manager_tests {

using ombrisonic::ASRError;
using ombrisonic::NemotronTranscribeLiteManager;
using ombrisonic::NemotronTranscribeLiteModels;

// Fixture models (tools/make_transcribe_lite_fixture_sets.py) with a symmetric
// Hann window, a banded filter bank and pieces "▁w<i>" (0 is special).
NemotronTranscribeLiteModels liteModels() {
    const auto folder = tvtest::fixturePath("asr/transcribe-lite");
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = platform::ml::ComputeUnits::cpuOnly;
    NemotronTranscribeLiteModels models;
    models.encoder = NemotronTranscribeLiteModels::loadModel("coreml/lite_encoder_w48.mlmodelc", folder, configuration);
    models.ctcHead = NemotronTranscribeLiteModels::loadModel("coreml/lite_ctc_head_w48.mlmodelc", folder, configuration);
    // Takes index 0, so that the piece "w<i>" below sits at id i and expected words can be read
    // straight from the ids.
    models.vocabulary.push_back("<blk>");
    for (std::size_t i = 1; i < NemotronTranscribeLiteModels::vocabularySize; ++i)
        models.vocabulary.push_back("\u2581w" + std::to_string(i));
    for (int i = 0; i < 400; ++i)
        models.melWindow.push_back(static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / 399.0)));
    models.melFilterbank.assign(NemotronTranscribeLiteModels::melFilterbankSize, 0.0f);
    // Each of the 128 filters has 257 weights and passes a single spectrum bin, 2m, so every band
    // carries a distinct frequency.
    for (int m = 0; m < 128; ++m) models.melFilterbank[static_cast<std::size_t>(m * 257 + 2 * m)] = 1.0f;
    return models;
}

// The pitch rises with time, so frames differ and a column read from the wrong place shows up.
std::vector<float> chirp(std::size_t n) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = 0.3f * static_cast<float>(std::sin(0.002 * static_cast<double>(i) * (1.0 + static_cast<double>(i) * 1e-5)));
    return samples;
}

// Expected values go through half precision and back to carry the same rounding as the encoder's
// features, which allows exact comparison.
float viaHalf(float value) { return platform::ml::float16ToFloat(platform::ml::floatToFloat16(value)); }

TEST(NemotronTranscribeLiteManager, TooLittleAudioIsRefused) {
    NemotronTranscribeLiteManager manager(liteModels());
    EXPECT_THROW(manager.transcribe(std::vector<float>(319, 0.1f)), ASRError);
    try {
        manager.transcribe(std::vector<float>(319, 0.1f));
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::invalidAudioData);
    }
    // 320 samples is the smallest input accepted, one more than the refused 319. It yields one
    // encoder frame, and the CTC head gives two ids per frame.
    const auto features = manager.runEncoder(chirp(320));
    EXPECT_EQ(features.frames, 1u);
    EXPECT_EQ(manager.runCtcHead(features).size(), 2u);
}

TEST(NemotronTranscribeLiteManager, SecondEncoderWindowIsReadPastItsContext) {
    // F = 4001: windows [0, 4000) and core [4000, 4001) with context from 3600.
    const auto samples = chirp(640160);
    NemotronTranscribeLiteManager manager(liteModels());
    const auto features = manager.runEncoder(samples);
    // 640160 samples at 160 per mel frame are 4001 frames; at eight per encoder frame, rounded up,
    // that is 501: 500 from the first window and one from the second.
    ASSERT_EQ(features.frames, 501u);

    ombrisonic::AudioMelSpectrogram::Options options;
    options.window = manager.models().melWindow;
    options.filterbankFlat = manager.models().melFilterbank;
    ombrisonic::AudioMelSpectrogram mel(options);
    const auto flat = mel.computeFlat(samples, 0.0f, ombrisonic::AudioMelSpectrogram::PaddingMode::center, 4002);
    const auto normalized = ombrisonic::TranscribeLiteDecoding::normalizePerFeature(flat.mel, 4002, 4001, 128);
    // The fixture encoder hands mel column j out as encoder column j.
    for (std::size_t c : {0u, 77u, 1279u}) {
        // The 1280 encoder channels repeat the 128 bands, so channel 1279 carries band 127.
        const std::size_t band = c % 128;
        for (std::size_t k : {0u, 3u, 499u})
            EXPECT_EQ(features.values[c * 501 + k], viaHalf(normalized[band * 4002 + k])) << c << ' ' << k;
        // Frame 500 is the second window's only core frame. That window starts at mel frame 3600,
        // so its 400 context frames fill encoder columns 0 to 49 and the core is column 50; the
        // fixture copies mel column 50 there, which is 3600 + 50 = 3650.
        EXPECT_EQ(features.values[c * 501 + 500], viaHalf(normalized[band * 4002 + 3650])) << c;
    }
}

TEST(NemotronTranscribeLiteManager, CtcWindowsGiveTimedWords) {
    NemotronTranscribeLiteManager manager(liteModels());
    NemotronTranscribeLiteManager::Features features;
    features.frames = 600;  // CTC windows [0, 500) and [500, 600) with context from 450
    features.values.assign(1280 * 600, 0.0f);
    // Plants an id in the features, which are stored channel by channel. Dividing by a power of
    // two keeps the id exact in a float.
    const auto code = [&](std::size_t channel, std::size_t frame, int id) {
        features.values[channel * 600 + frame] = static_cast<float>(id) / 16384.0f;
    };
    // Channel 0 sets the first id of a frame and channel 1 the second, so frame 10 fills ids 20
    // and 21, and channel 1 of frame 11 fills id 23.
    code(0, 10, 5);
    code(1, 10, 5);   // the repeat merges
    code(1, 11, 9);
    code(0, 520, 23861);
    const auto ids = manager.runCtcHead(features);
    ASSERT_EQ(ids.size(), 1200u);
    EXPECT_EQ(ids[20], 5);
    // Frame 520 lies in the second window, 70 frames after its context begins at 450, so id 2 *
    // 520 = 1040 proves the context was cut off.
    EXPECT_EQ(ids[1040], 23861);
    EXPECT_EQ(ids[1199], 0);
    const auto words = ombrisonic::TranscribeLiteDecoding::decodeWords(ids, manager.models().vocabulary);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0], (std::pair<double, std::string>{20 * 0.04, "w5"}));
    EXPECT_EQ(words[1].second, "w9");
    // The word starts at its own id, 23 * 0.04 = 0.92 seconds, not at the start of its encoder
    // frame.
    EXPECT_DOUBLE_EQ(words[1].first, 23 * 0.04);
    EXPECT_EQ(words[2].second, "w23861");
    EXPECT_DOUBLE_EQ(words[2].first, 1040 * 0.04);
}

TEST(NemotronTranscribeLiteManager, TranscriptionReportsDurationAndTimings) {
    NemotronTranscribeLiteManager manager(liteModels());
    manager.warmup();
    const auto result = manager.transcribe(chirp(32000));
    // 32000 samples make 2 seconds, that is 16000 samples per second.
    EXPECT_DOUBLE_EQ(result.durationSeconds, 2.0);
    EXPECT_GT(result.timings.totalSeconds, 0.0);
    EXPECT_GE(result.timings.totalSeconds, result.timings.encoderSeconds);
    // No diarizer takes part here, so its time stays unset and no word carries a speaker.
    EXPECT_FALSE(result.timings.diarizerSeconds);
    for (const auto& word : result.words) EXPECT_FALSE(word.speaker);
}

TEST(NemotronTranscribeLiteManager, TablesOfOtherSizesAreRefused) {
    auto models = liteModels();
    models.melWindow.pop_back();
    EXPECT_THROW(NemotronTranscribeLiteManager{models}, ASRError);
}

}  // namespace transcribe_lite_manager_tests

namespace transcribe_lite_manager_tests {

// Returns the detail of the error that transcribe() raises, checking its code on the way. The
// fixed text for a run without an error makes the caller's comparison fail with a readable
// message.
std::string liteFailure(NemotronTranscribeLiteManager& manager) {
    try {
        manager.transcribe(chirp(16000));
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
        return error.detail().value_or("");
    }
    return "no error";
}

TEST(NemotronTranscribeLiteManager, OutputsOfOtherTypesAreRefused) {
    const auto faults = tvtest::fixturePath("asr/transcribe-lite/faults");
    auto models = liteModels();
    models.encoder = platform::ml::Model::load(faults / "encoder_int32_states.onnx");
    NemotronTranscribeLiteManager intStates(models);
    EXPECT_EQ(liteFailure(intStates), "Encoder returned states of type int32");

    // Starts again from intact models so that the wrong encoder does not fail before the CTC head
    // is reached.
    models = liteModels();
    models.ctcHead = platform::ml::Model::load(faults / "ctc_head_int64_ids.onnx");
    NemotronTranscribeLiteManager longIds(models);
    EXPECT_EQ(liteFailure(longIds), "CTC head returned token_ids of type int64");
}

}  // namespace transcribe_lite_manager_tests
