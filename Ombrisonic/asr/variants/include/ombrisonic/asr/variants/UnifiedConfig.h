/*
 * Keeps the frame geometry, the audio and decoder sizes and the symbol limit of a unified model in
 * one aggregate compared member by member.
 */
#pragma once
// Geometry of the unified streaming models. Plain value.

#include <cstdint>

#include "ombrisonic/foundation/UnifiedModelFamily.h"

namespace ombrisonic {

struct UnifiedConfig {
    UnifiedModelFamily family{UnifiedModelFamily::Kind::parakeetEnglish};
    std::int64_t leftFrames = 0;
    std::int64_t chunkFrames = 0;
    std::int64_t rightFrames = 0;
    std::int64_t sampleRate = 16000;
    std::int64_t frameSamples = 1280;
    std::int64_t melFeatures = 128;
    std::int64_t decoderLayers = 2;
    std::int64_t decoderHidden = 640;
    std::int64_t blankIdx = 1024;
    std::int64_t maxSymbolsPerFrame = 10;
    bool seamTimingRealignment = true;

    // (chunk + right) frames in ms.
    std::int64_t latencyMs() const noexcept {
        // For 13 + 13 frames: 26 * 1280 * 1000 / 16000 = 2080. Dividing 1280 by 16000 first would
        // give 0 in integers.
        return sampleRate > 0 ? (chunkFrames + rightFrames) * frameSamples * 1000 / sampleRate : 0;
    }

    bool operator==(const UnifiedConfig&) const = default;
};

}  // namespace ombrisonic
