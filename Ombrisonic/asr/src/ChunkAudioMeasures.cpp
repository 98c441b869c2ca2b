// The audio measurements behind the window plan: energies, speech tests, the
// trimmed end and the silence threshold of a recording.
#include "ombrisonic/asr/ChunkProcessor.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic {

namespace {

// Reads clipped stretches of the recording and turns them into the levels that speech tests,
// trimming and thresholds are decided by. The speech, energy and trimmed-end methods fetch samples
// through readSamples, while frameEnergies and the silence threshold start from the per-frame sums
// of squares of measureLevels. Positions are sample offsets into the recording. Fixed limits here
// are RMS values, whereas meanSquareEnergy returns the mean without the root.
constexpr std::int64_t kFrame = ChunkProcessor::encoderFrameSamples;

double sumOfSquares(const std::vector<float>& samples) {
    double sum = 0.0;
    for (const float s : samples) sum += static_cast<double>(s) * s;
    return sum;
}

double rms(const std::vector<float>& samples) {
    return samples.empty() ? 0.0 : std::sqrt(sumOfSquares(samples) / static_cast<double>(samples.size()));
}

}  // namespace

// Both ends are clipped to the recording, so a range may run past either end; the caller then gets
// fewer samples, or none.
std::vector<float> ChunkProcessor::readSamples(std::int64_t begin, std::int64_t end) const {
    begin = std::max<std::int64_t>(begin, 0);
    end = std::min(end, totalSamples);
    if (end <= begin) return {};
    std::vector<float> samples(static_cast<std::size_t>(end - begin), 0.0f);
    sampleSource->copySamples(samples.data(), begin, end - begin);
    return samples;
}

// The span covers the clipped range and `buffer` also holds the padding: 1000 samples with padTo
// 1600 give a span of 1000 over a buffer of 1600. The span is valid only while `buffer` lives and
// is not reallocated.
std::span<const float> ChunkProcessor::readPaddedSamples(std::int64_t begin, std::int64_t end, std::int64_t padTo,
                                                         std::vector<float>& buffer) const {
    begin = std::max<std::int64_t>(begin, 0);
    end = std::min(end, totalSamples);
    const std::int64_t count = std::max<std::int64_t>(end - begin, 0);
    buffer.resize(static_cast<std::size_t>(std::max(count, padTo)));
    // Zeros wherever the source has nothing to give, and after the samples.
    const std::int64_t readable = sampleSource ? std::clamp<std::int64_t>(sampleSource->sampleCount() - begin, 0, count) : 0;
    std::fill(buffer.begin() + readable, buffer.end(), 0.0f);
    if (readable > 0) sampleSource->copySamples(buffer.data(), begin, readable);
    return std::span<const float>(buffer).first(static_cast<std::size_t>(count));
}

std::vector<float> ChunkProcessor::frameEnergies() const {
    const std::vector<double> sums = measureLevels(1, false).frameSums;
    return std::vector<float>(sums.begin(), sums.end());
}

bool ChunkProcessor::hasSpeechAfter(std::int64_t position) const {
    constexpr std::int64_t kBlock = 320;
    for (int block = 0; block < 10; ++block) {
        const std::int64_t begin = position + block * kBlock;
        // Running off the recording counts as speech, so close to the end the answer is true even
        // over silence.
        if (begin >= totalSamples) return true;
        if (rms(readSamples(begin, begin + kBlock)) >= 0.003) return true;
    }
    return false;
}

float ChunkProcessor::meanSquareEnergy(std::int64_t center, std::int64_t halfWidth) const {
    const std::vector<float> samples = readSamples(center - halfWidth, center + halfWidth);
    if (samples.empty()) return 0.0f;
    return static_cast<float>(sumOfSquares(samples) / static_cast<double>(samples.size()));
}

std::int64_t ChunkProcessor::trimmedAudioEnd() const {
    std::int64_t end = totalSamples;
    while (end > 0) {
        if (rms(readSamples(end - kFrame, end)) >= 0.0005) return end;
        if (end <= kFrame) break;
        end -= kFrame;
    }
    // With no frame loud enough the full length is returned, so a silent recording is not trimmed
    // at all.
    return totalSamples;
}

float ChunkProcessor::adaptiveSilenceThreshold() const {
    return adaptiveSilenceThreshold(measureLevels(1, false));
}

float ChunkProcessor::adaptiveSilenceThreshold(const AudioLevels& measured) const {
    // RMS of every whole frame that is not digital silence.
    std::vector<double> levels;
    // A partial last frame is left out, because dividing its sum by a whole frame would understate
    // its level.
    const auto whole = std::min(measured.frameSums.size(), static_cast<std::size_t>(std::max<std::int64_t>(0, totalSamples / kFrame)));
    levels.reserve(whole);
    for (std::size_t k = 0; k < whole; ++k) {
        const double sum = measured.frameSums[k];
        if (sum > 0.0) levels.push_back(std::sqrt(sum / static_cast<double>(kFrame)));
    }
    if (levels.empty()) return 0.008f;
    // Upper-quartile level: 8 levels pick index 6. A level of 0.02 gives 0.006, and 0.05 gives
    // 0.015, which is clamped to 0.008.
    const auto index = std::min(levels.size() - 1, static_cast<std::size_t>(0.75 * static_cast<double>(levels.size())));
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(index), levels.end());
    return static_cast<float>(std::clamp(0.3 * levels[index], 0.0005, 0.008));
}

}  // namespace ombrisonic
