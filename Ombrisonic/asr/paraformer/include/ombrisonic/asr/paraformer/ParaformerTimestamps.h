#pragma once
// Timed Paraformer output: rough token times from the CIF weights, snapped to voiced audio.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ml/ML.h"

namespace ombrisonic {

// One token, or tokens joined at their "@@" marks, with its time in seconds from the audio start.
class TimestampedSegment {
public:
    TimestampedSegment(double startTime, double endTime, std::string text)
        : startTime_(startTime), endTime_(endTime), text_(std::move(text)) {}

    double startTime() const noexcept { return startTime_; }
    double endTime() const noexcept { return endTime_; }
    const std::string& text() const noexcept { return text_; }

    bool operator==(const TimestampedSegment&) const = default;

private:
    double startTime_;
    double endTime_;
    std::string text_;
};

namespace ParaformerTimestamps {

inline constexpr int gridPointsPerWeight = 3;
inline constexpr double gridStepSeconds = 0.02;
inline constexpr float cifTailThreshold = 0.45f;
inline constexpr float gridFireThreshold = 0.9999f;
inline constexpr double energyFrameSeconds = 0.01;
inline constexpr int energySmoothingWindow = 3;
inline constexpr int sampleRate = 16000;

// Indices where the running weight sum reaches the threshold; one is subtracted per fire.
std::vector<std::int64_t> firePositions(const std::vector<float>& weights, float threshold);

// Root mean square of each whole frame; empty when one frame would cover all the samples.
std::vector<float> frameRms(const std::vector<float>& samples, int sampleRate, double frameSeconds);

// Centred mean over window/2 values on each side, from the unsmoothed input.
std::vector<float> movingAverage(const std::vector<float>& values, int window);

// The value at trunc(fraction × (count − 1)) of the sorted values; 0 for none.
float percentile(std::vector<float> values, float fraction);

// A placed token before pieces are joined.
struct TimedPiece {
    std::string piece;
    double start;
    double end;
};

// Joins each piece ending in "@@" to the next one (dropping that one's leading "▁"), strips a
// leading "▁", and keeps the non-empty results with starts clamped at 0.
std::vector<TimestampedSegment> joinPieces(std::vector<TimedPiece> records);

// Segments for the chosen token ids; ids 0-2, unknown ids and empty pieces are skipped.
std::vector<TimestampedSegment> buildSegments(const std::vector<std::int32_t>& tokenIds,
                                              const std::map<std::int64_t, std::string>& vocabulary,
                                              const std::vector<float>& cifWeights,
                                              const std::vector<float>& samples);

// The same from [1, N, V] decoder logits, taking each of the first tokenCount rows' argmax.
std::vector<TimestampedSegment> buildSegments(const platform::ml::MultiArray& logits, std::int64_t tokenCount,
                                              const std::map<std::int64_t, std::string>& vocabulary,
                                              const std::vector<float>& cifWeights,
                                              const std::vector<float>& samples);

}  // namespace ParaformerTimestamps
}  // namespace ombrisonic
