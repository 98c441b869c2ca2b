// The preview of the latest recorded audio: cut from the ring, trimmed after
// the last loud sample and raised when quiet.
#include "talvero/AudioRecorder.h"

#include "talvero/AudioFiles.h"

#include "ombrisonic/foundation/Folders.h"

#include <algorithm>
#include <cmath>

namespace talvero {

namespace {

// Checked before trimming, and again on the trimmed length, so trimming can't make a preview
// shorter than this.
constexpr std::size_t shortestPreviewSamples = 8000;  // half a second
constexpr float silentPreviewPeak = 0.0008f;
constexpr std::size_t previewTailSamples = 2400;  // 0.15 s kept after the last loud sample

float largestMagnitude(const std::vector<float>& samples) {
    float peak = 0;
    for (float sample : samples) peak = std::max(peak, std::abs(sample));
    return peak;
}

}  // namespace

std::optional<std::filesystem::path> AudioRecorder::recentAudioFile(double seconds) {
    std::vector<float> latest;
    {
        std::lock_guard lock(mutex_);
        if (!recording_ || captureCount_ == 0) return std::nullopt;
        // The clamp keeps the cast to an integer in range. A non-finite `seconds` becomes one
        // sample, which the length check below then turns into no preview.
        const double requested = std::isfinite(seconds) ? std::clamp(seconds * dictationSampleRate, 1.0, 1e12) : 1.0;
        const std::size_t count = std::min(static_cast<std::size_t>(requested), captureCount_);
        latest.resize(count);
        // Index of the oldest wanted sample. `ringSamples` is added before subtracting because the
        // values are unsigned and would wrap below zero. With a ring of 10, write index 3 and
        // count 5, this gives 8, and the loop reads 8, 9, 0, 1, 2.
        const std::size_t first = (captureWriteIndex_ + ringSamples - count) % ringSamples;
        for (std::size_t i = 0; i < count; ++i) latest[i] = captureRing_[(first + i) % ringSamples];
    }
    if (latest.size() < shortestPreviewSamples) return std::nullopt;
    const float peak = largestMagnitude(latest);
    if (peak <= silentPreviewPeak) return std::nullopt;

    // Loud means 3 % of the peak, but at least the silence limit: a peak of 0.5 gives 0.015, while
    // 0.01 would give 0.0003 and is raised to 0.0008.
    const float threshold = std::max(0.03f * peak, silentPreviewPeak);
    std::size_t end = latest.size();
    for (std::size_t i = latest.size(); i-- > 0;) {
        if (std::abs(latest[i]) >= threshold) {
            end = i + 1;
            break;
        }
    }
    if (end < latest.size()) end = std::min(end + previewTailSamples, latest.size());
    if (end != latest.size() && end >= shortestPreviewSamples) latest.resize(end);

    const float kept = largestMagnitude(latest);
    if (kept > 0 && kept < 0.5f) {
        // A peak of 0.1 gets factor 5.5 and ends at 0.55; a peak of 0.01 would need 55, so the cap
        // of 12 leaves it at 0.12 and keeps noise from being blown up.
        const float factor = std::min(0.55f / kept, 12.0f);
        for (float& sample : latest) sample = std::clamp(sample * factor, -1.0f, 1.0f);
    }
    try {
        const auto folder = temporaryFolder_.empty() ? ombrisonic::privateTemporaryDirectory() : temporaryFolder_;
        return writeTemporaryAudioFile(latest, previewFilePrefix, folder);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace talvero
