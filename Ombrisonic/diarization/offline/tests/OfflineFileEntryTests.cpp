// The file entry diarizes exactly what the samples entry does: the same
// recording given as samples and as files (a 16-bit WAV read in place, a float
// WAV and a FLAC file converted into a temporary file) gives the same result.
#include "ombrisonic/diarization/offline/OfflineDiarizerManager.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/Folders.h"

#include "DiarizationVoices.h"
#include "OfflineManagerFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kRate = 16000;

// Mono at kRate through libsndfile: 16-bit samples as they are, or as floats.
void writeSound(const std::filesystem::path& path, int format, const std::vector<short>& pcm) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
        std::vector<float> floats(pcm.begin(), pcm.end());
        for (float& value : floats) value /= 32768.0F;
        EXPECT_EQ(sf_writef_float(file, floats.data(), static_cast<sf_count_t>(floats.size())),
                  static_cast<sf_count_t>(floats.size()));
    } else {
        EXPECT_EQ(sf_writef_short(file, pcm.data(), static_cast<sf_count_t>(pcm.size())),
                  static_cast<sf_count_t>(pcm.size()));
    }
    sf_close(file);
}

using Segment = std::tuple<std::string, float, float, float, std::vector<float>>;

std::vector<Segment> segmentsOf(const ombrisonic::DiarizationResult& result) {
    std::vector<Segment> out;
    for (const auto& s : result.segments) {
        out.emplace_back(s.speakerId, s.startTimeSeconds, s.endTimeSeconds, s.qualityScore, s.embedding);
    }
    return out;
}

TEST(OfflineDiarizerFileEntry, GivesTheResultOfTheSamplesEntry) {
    tvtest::ScratchDir scratch;
    const ombrisonic::ScopedEnvironment environment(
        {{"XDG_RUNTIME_DIR", scratch.path().string()}, {"XDG_CACHE_HOME", (scratch / "cache").string()}});
    // 90 s of three voices taking turns, as 16-bit samples.
    const std::int64_t total = 90 * kRate;
    const auto turns = dltest::alternatingTurns({0, 1, 2}, 4 * kRate, kRate / 2, total);
    const auto recording = dltest::voiceRecording(turns, total);
    std::vector<short> pcm(recording.size());
    std::vector<float> samples(recording.size());
    for (std::size_t i = 0; i < recording.size(); ++i) {
        pcm[i] = static_cast<short>(std::lrint(recording[i] * 32767.0F));
        samples[i] = static_cast<float>(pcm[i]) / 32768.0F;
    }

    ombrisonic::OfflineDiarizerManager manager(ombrisonic::OfflineDiarizerConfig::defaultConfig());
    manager.initialize(offlinetest::voiceModels());
    const auto expected = segmentsOf(manager.process(samples));
    ASSERT_GE(expected.size(), 3U);

    const std::pair<const char*, int> files[] = {
        {"take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"take-float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"take.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    };
    for (const auto& [name, format] : files) {
        const auto path = scratch / name;
        writeSound(path, format, pcm);
        EXPECT_EQ(segmentsOf(manager.process(path)), expected) << name;
    }
    // No temporary file is left, named or open.
    const auto folder = ombrisonic::privateDiskTemporaryDirectory();
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    const std::string prefix = folder.string() + "/";
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        EXPECT_FALSE(std::filesystem::read_symlink(fd.path(), error).string().starts_with(prefix));
    }
}

}  // namespace
