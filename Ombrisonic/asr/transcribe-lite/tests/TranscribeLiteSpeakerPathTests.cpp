/*
 * Runs transcription and diarization together through the manager, with fixture models and a
 * prepared cache in a scratch folder. The environment is pointed at that folder before the manager
 * is made, so the diarizer finds its files there. One test compares the speaker result with a
 * plain transcription of the same audio and checks the slots against known voice times. The other
 * breaks the diarizer model to fix which error the caller sees when one or both sides fail.
 */
#include "ombrisonic/asr/transcribe-lite/NemotronTranscribeLiteManager.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/diarization/nemotron3/Nemotron3Config.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/ModelNamesDiarization.h"
#include "platform/ml/ModelError.h"
#include "DiarizationVoices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace transcribe_lite_speaker_path_tests {

using ombrisonic::ASRError;
using ombrisonic::NemotronTranscribeLiteManager;
using ombrisonic::NemotronTranscribeLiteModels;
namespace fs = std::filesystem;

// The fixture engine of the manager tests: symmetric Hann window, banded
// filter bank, pieces "▁w<i>".
NemotronTranscribeLiteModels speakerPathModels() {
    const auto folder = tvtest::fixturePath("asr/transcribe-lite");
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = platform::ml::ComputeUnits::cpuOnly;
    NemotronTranscribeLiteModels models;
    models.encoder = NemotronTranscribeLiteModels::loadModel("coreml/lite_encoder_w48.mlmodelc", folder, configuration);
    models.ctcHead = NemotronTranscribeLiteModels::loadModel("coreml/lite_ctc_head_w48.mlmodelc", folder, configuration);
    models.vocabulary.push_back("<blk>");
    // Starts at 1 because the blank already holds index 0, which brings the total to
    // vocabularySize.
    for (std::size_t i = 1; i < NemotronTranscribeLiteModels::vocabularySize; ++i)
        models.vocabulary.push_back("\u2581w" + std::to_string(i));
    // Dividing by 399 rather than 400 makes the window symmetric, with zero at both ends.
    for (int i = 0; i < 400; ++i)
        models.melWindow.push_back(static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / 399.0)));
    models.melFilterbank.assign(NemotronTranscribeLiteModels::melFilterbankSize, 0.0f);
    // Row m of 257 values gets a single weight at column 2 * m. The last row uses column 254, so
    // the index stays inside the table.
    for (int m = 0; m < 128; ++m) models.melFilterbank[static_cast<std::size_t>(m * 257 + 2 * m)] = 1.0f;
    return models;
}

// The diarizer's default cache under `data`, filled with the offline fixture
// model (or with `brokenModel` in its place), so nothing is downloaded.
void fillDiarizerCache(const fs::path& data, bool brokenModel) {
    // Must match the path the library derives from XDG_DATA_HOME, which the tests set to `data`.
    const auto repository = data / "Ombrisonic" / "Models" / "nemotron-3-diarization";
    const auto config = ombrisonic::Nemotron3Config::offline();
    const auto modelFolder = repository / config.hubSubdirectory();
    fs::create_directories(modelFolder);
    const auto fixtures = tvtest::fixturePath("diarization/streaming/nemotron3");
    const auto model = modelFolder / fs::path(config.modelFileName).replace_extension(".onnx");
    if (brokenModel) {
        // The file exists under the expected name, so the failure comes from loading it and not
        // from a missing file.
        std::ofstream(model) << "not a model";
    } else {
        fs::copy_file(fixtures / "Nemotron3Diarizer_offline.onnx", model);
    }
    // This file and the version file belong in the repository root, not in the model's subfolder.
    fs::copy_file(fixtures / "learnable_sil_emb.bin", repository / "learnable_sil_emb.bin");
    std::ofstream(repository / ombrisonic::ModelNames::Nemotron3::weightsVersionFile)
        << ombrisonic::ModelNames::Nemotron3::weightsVersion << "\n";
}

// Voice 0 for 6.4 s, 1.6 s of silence, voice 1 for 6.4 s: words inside a turn
// take that voice's slot, and the turns follow the voices.
TEST(NemotronTranscribeLiteSpeakers, TwoVoicesGetTheirSlots) {
    tvtest::ScratchDir scratch;
    fillDiarizerCache(scratch.path(), false);
    // Declared before the manager and therefore destroyed after it, so the settings hold for the
    // manager's whole life. The registry address is a local one, which keeps a stray download from
    // reaching the real hub.
    ombrisonic::ScopedEnvironment environment{{"XDG_DATA_HOME", scratch.path().string()},
                                              {"REGISTRY_URL", "http://127.0.0.1:9"}};
    const std::int64_t total = 16 * 16000;
    // At 16 kHz, 102400 samples are 6.4 s, 128000 are 8.0 s and 230400 are 14.4 s.
    const auto samples = dltest::voiceRecording({{0, 0, 102400}, {1, 128000, 230400}}, total);

    NemotronTranscribeLiteManager manager(speakerPathModels());
    // The reference: adding speakers must change neither the number of words nor their text.
    const auto plain = manager.transcribe(samples);
    const auto result = manager.transcribeWithSpeakers(samples, platform::ml::ComputeUnits::cpuOnly);

    ASSERT_EQ(result.words.size(), plain.words.size());
    std::size_t inFirst = 0;
    std::size_t inSecond = 0;
    for (std::size_t i = 0; i < result.words.size(); ++i) {
        const auto& word = result.words[i];
        EXPECT_EQ(word.text, plain.words[i].text);
        // Words in the silence need a slot too. Stopping here also keeps the dereferences below
        // valid.
        ASSERT_TRUE(word.speaker) << i;
        // Leaves 0.2 s at both edges of each voice, where the slot may go either way. Words
        // outside the two ranges only have to carry some slot.
        if (word.start >= 0.2 && word.start < 6.2) {
            EXPECT_EQ(*word.speaker, 0) << word.start;
            ++inFirst;
        } else if (word.start >= 8.2 && word.start < 14.2) {
            EXPECT_EQ(*word.speaker, 1) << word.start;
            ++inSecond;
        }
    }
    // Without these counts the test would pass even if no word fell inside a voice.
    EXPECT_GT(inFirst, 0u);
    EXPECT_GT(inSecond, 0u);
    const auto turns = result.turns();
    // At least two, since words near a change of voice may form extra turns.
    ASSERT_GE(turns.size(), 2u);
    EXPECT_EQ(turns.front().speaker, 0);
    EXPECT_EQ(turns.back().speaker, 1);
    EXPECT_DOUBLE_EQ(result.durationSeconds, 16.0);
    ASSERT_TRUE(result.timings.diarizerSeconds);
    EXPECT_GT(*result.timings.diarizerSeconds, 0.0);
    // The total includes the time spent on the diarizer.
    EXPECT_GE(result.timings.totalSeconds, *result.timings.diarizerSeconds);
}

// A transcription error wins over a failing diarizer; a diarizer error is
// reported after a transcription that succeeded, with no partial result.
TEST(NemotronTranscribeLiteSpeakers, ErrorsOfEitherSide) {
    tvtest::ScratchDir scratch;
    fillDiarizerCache(scratch.path(), true);
    ombrisonic::ScopedEnvironment environment{{"XDG_DATA_HOME", scratch.path().string()},
                                              {"REGISTRY_URL", "http://127.0.0.1:9"}};
    NemotronTranscribeLiteManager manager(speakerPathModels());
    try {
        // Both sides fail in this call: the audio is too short and the model is broken. A
        // ModelError would not be caught below and would fail the test.
        manager.transcribeWithSpeakers(std::vector<float>(319, 0.1f), platform::ml::ComputeUnits::cpuOnly);
        FAIL() << "319 samples were accepted";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::invalidAudioData);
    }
    // Two seconds of valid audio, so only the diarizer can fail now.
    const auto samples = dltest::voiceRecording({{0, 0, 32000}}, 32000);
    try {
        manager.transcribeWithSpeakers(samples, platform::ml::ComputeUnits::cpuOnly);
        FAIL() << "a broken diarizer model gave a result";
    } catch (const platform::ml::ModelError& error) {
        EXPECT_EQ(error.code(), platform::ml::ModelError::Code::loadFailed);
        // The message has to name the model file, so that the caller can tell which model failed
        // to load.
        EXPECT_NE(std::string(error.what()).find("Nemotron3Diarizer_offline"), std::string::npos);
    }
    // The manager stays usable.
    EXPECT_NO_THROW(manager.transcribe(samples));
}

}  // namespace transcribe_lite_speaker_path_tests
