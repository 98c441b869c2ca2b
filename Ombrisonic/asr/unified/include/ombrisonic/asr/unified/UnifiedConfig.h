#pragma once
// Window geometry and decoder dimensions of one unified engine. Plain value; thread-safe.

#include <cstdint>
#include <optional>
#include <string>

#include "ombrisonic/foundation/UnifiedModelFamily.h"

namespace ombrisonic {

struct UnifiedConfig {
    // A missing blankIdx takes the family's. Throws std::invalid_argument for a
    // non-positive sampleRate or frameSamples (the derived values divide by them).
    UnifiedConfig(std::int64_t leftFrames, std::int64_t chunkFrames, std::int64_t rightFrames, std::int64_t sampleRate,
                  std::int64_t frameSamples, std::int64_t melFeatures, std::int64_t decoderLayers,
                  std::int64_t decoderHidden, std::optional<std::int64_t> blankIdx, std::int64_t maxSymbolsPerFrame,
                  bool seamTimingRealignment, UnifiedModelFamily family);

    // The factory's standard geometry (70 left frames, 80 ms frames at 16 kHz, 128 mel bins,
    // a 2 x 640 prediction network, 10 symbols per frame), Parakeet English.
    static UnifiedConfig standard(std::int64_t chunkFrames, std::int64_t rightFrames);

    UnifiedModelFamily family;
    std::int64_t leftFrames;
    std::int64_t chunkFrames;
    std::int64_t rightFrames;
    std::int64_t sampleRate;
    std::int64_t frameSamples;
    std::int64_t melFeatures;
    std::int64_t decoderLayers;
    std::int64_t decoderHidden;
    std::int64_t blankIdx;
    std::int64_t maxSymbolsPerFrame;
    bool seamTimingRealignment;

    // (left + chunk + right) frames, in samples.
    std::int64_t windowSamples() const noexcept { return (leftFrames + chunkFrames + rightFrames) * frameSamples; }
    std::int64_t chunkSamples() const noexcept { return chunkFrames * frameSamples; }
    std::int64_t rightSamples() const noexcept { return rightFrames * frameSamples; }
    // (chunk + right) frames in ms, truncated.
    std::int64_t latencyMs() const noexcept { return (chunkFrames + rightFrames) * frameSamples * 1000 / sampleRate; }
    // "70_13_13".
    std::string contextSuffix() const;

    bool operator==(const UnifiedConfig&) const = default;
};

}  // namespace ombrisonic
