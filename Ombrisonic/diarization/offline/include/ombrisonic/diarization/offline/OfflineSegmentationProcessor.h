#pragma once
// Runs the speaker-segmentation model over a whole recording in overlapping
// windows, several per call, decoding every frame into log-probabilities over
// the powerset classes and a 0/1 mask of the window's three local speakers.
// One processor per preparation; runs are sequential. Not thread-safe.

#include "ombrisonic/diarization/offline/OfflineDiarizerConfig.h"
#include "ombrisonic/diarization/offline/OfflineRecords.h"
#include "ombrisonic/foundation/ANEMemoryOptimizer.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace platform::ml {
class Model;
}

namespace ombrisonic {

class AudioSampleSource;

// m + log Σ exp(x − m) with m the largest value; −∞ for an empty list.
float logSumExp(std::span<const float> values);

class OfflineSegmentationProcessor {
public:
    static constexpr std::size_t localSpeakers = 3;
    // Powerset class to the set of active local speakers.
    static const std::array<std::vector<std::size_t>, 8>& powerset();

    // Called once per window in order; returning true stops further calls
    // (the run goes on).
    using ChunkHandler = std::function<bool(const SegmentationChunk&)>;

    // The configuration has passed validate(). Throws noSpeechDetected for an
    // empty source, processingFailed for unusable model output,
    // platform::CancellationError when stop is requested, and passes source and
    // model errors on unchanged.
    SegmentationOutput process(const AudioSampleSource& source, const platform::ml::Model& model,
                               const OfflineDiarizerConfig& config, const ChunkHandler& onChunk = {},
                               std::stop_token stop = {});

    // One prediction on a silent window of windowSamples samples.
    void warmup(std::int64_t windowSamples, const platform::ml::Model& model);

    // "[Profiling] " + message + "\n" on standard error.
    static void writeProfilingLine(const std::string& message);

private:
    AppLogger logger_{"OfflineSegmentation"};
    ANEMemoryOptimizer memoryOptimizer_;
};

}  // namespace ombrisonic
