#include "ombrisonic/asr/canary/CanaryManager.h"

#include "TestSupport.h"
#include "ombrisonic/aux/VadManager.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "platform/audio/WAVWriter.h"
#include "platform/ml/Model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace canary_vad_tests {

using ombrisonic::CanaryManager;
using ombrisonic::CanaryModels;
using ombrisonic::CanaryPrecision;
using ombrisonic::VadManager;
using ombrisonic::VadSegment;
namespace CanaryConfig = ombrisonic::CanaryConfig;

constexpr double kVadRate = 16000.0;

// Two sentences at about 0.92-5.22 s and 7.32-10.60 s in 11.75 s.
const std::vector<float>& vadSpeech() {
    static const auto samples = [] {
        ombrisonic::AudioConverter converter;
        return converter.resampleAudioFile(tvtest::fixturePath("aux/vad_speech.flac"));
    }();
    return samples;
}

VadManager& vadDetector() {
    static VadManager manager(ombrisonic::VadConfig{}, platform::ml::Model::load(TV_SILERO_MODEL));
    return manager;
}

CanaryManager vadCanary() {
    return CanaryManager(CanaryModels::load(tvtest::fixturePath("asr/canary/int8"), CanaryPrecision::int8),
                         std::vector<std::int32_t>(CanaryConfig::promptEnTranscribePnc.begin(),
                                                   CanaryConfig::promptEnTranscribePnc.end()));
}

// The recording, 6 s of silence and the recording again (29.5 s): four sentences whose
// first two and last two fit 15 s windows, the third starting more than 15 s after the first.
std::vector<float> twoRecordings() {
    std::vector<float> samples = vadSpeech();
    samples.resize(samples.size() + 96'000, 0.0f);
    samples.insert(samples.end(), vadSpeech().begin(), vadSpeech().end());
    return samples;
}

// The fixture decoder reads a window's tokens from its first samples (token / 16384).
void writeVadTokens(std::vector<float>& samples, std::int64_t offset, const std::vector<std::int32_t>& tokens) {
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        samples[static_cast<std::size_t>(offset) + k] = static_cast<float>(tokens[k]) / 16384.0f;
    }
}

TEST(CanaryVad, GroupsOfSpeechAreTranscribedOnTheirOwn) {
    auto audio = twoRecordings();
    const auto segmentation = CanaryConfig::vadSegmentation(0.5);
    const auto segments = vadDetector().segmentSpeech(vadDetector().processSamples(audio),
                                                      static_cast<std::int64_t>(audio.size()), segmentation);
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_NEAR(segments[2].startTime, 17.75 + 0.92, 0.3);
    // Each group's window starts at its first segment: code "hello" and "world" there.
    writeVadTokens(audio, segments[0].startSample(kVadRate), {100, 3});
    writeVadTokens(audio, segments[2].startSample(kVadRate), {101, 3});
    // The few coded samples leave the detector's answer as it was.
    ASSERT_EQ(vadDetector().segmentSpeech(vadDetector().processSamples(audio), static_cast<std::int64_t>(audio.size()),
                                          segmentation),
              segments);

    CanaryManager manager = vadCanary();
    EXPECT_EQ(manager.transcribe(audio, vadDetector(), segmentation), "hello world");
    EXPECT_EQ(manager.transcribe(audio, std::span<const VadSegment>(segments)), "hello world");

    // The same through a file.
    tvtest::ScratchDir scratch;
    {
        platform::audio::WAVWriter writer(scratch / "speech.wav", 16000, 1, platform::audio::WAVSampleFormat::float32);
        writer.write(audio.data(), audio.size());
        writer.close();
    }
    EXPECT_EQ(manager.transcribe(scratch / "speech.wav", vadDetector(), segmentation), "hello world");
}

TEST(CanaryVad, SilenceGivesTheEmptyText) {
    CanaryManager manager = vadCanary();
    const std::vector<float> silence(80'000, 0.0f);
    EXPECT_EQ(manager.transcribe(silence, vadDetector(), CanaryConfig::vadSegmentation(0.5)), "");
    EXPECT_EQ(manager.transcribe(silence, std::span<const VadSegment>()), "");
}

}  // namespace canary_vad_tests
