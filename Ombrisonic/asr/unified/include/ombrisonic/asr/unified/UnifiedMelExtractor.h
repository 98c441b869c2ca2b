#pragma once
// The unified encoders' front end: log-mel of one fixed-size window, normalised per
// mel bin over its valid frames. One per engine; not thread-safe (reuses its FFT buffers).

#include <cstdint>
#include <memory>
#include <span>

#include "ombrisonic/asr/unified/UnifiedConfig.h"
#include "ombrisonic/foundation/AudioMelSpectrogram.h"
#include "platform/ml/ML.h"

namespace ombrisonic {

class UnifiedMelExtractor {
public:
    // One streaming window of the configuration.
    explicit UnifiedMelExtractor(const UnifiedConfig& config);
    // A window of windowSamples samples (the offline engine's 15 s).
    UnifiedMelExtractor(const UnifiedConfig& config, std::int64_t windowSamples);

    struct Features {
        std::shared_ptr<platform::ml::MultiArray> mel;        // float32 [1, nMels, totalFrames]
        std::shared_ptr<platform::ml::MultiArray> melLength;  // int32 [1]: valid mel frames
    };

    // samples: one window (windowSamples floats, 16 kHz mono); the first validSamples are
    // audio, the rest padding. Frames past the valid ones are exactly 0 in the result.
    Features extract(std::span<const float> samples, std::int64_t validSamples);

    std::int64_t nMels() const noexcept { return nMels_; }
    std::int64_t hopLength() const noexcept { return hopLength_; }
    std::int64_t windowSamples() const noexcept { return windowSamples_; }
    std::int64_t totalFrames() const noexcept { return totalFrames_; }

private:
    AudioMelSpectrogram mel_;
    std::int64_t nMels_;
    std::int64_t hopLength_ = 160;
    std::int64_t windowSamples_;
    std::int64_t totalFrames_;
};

}  // namespace ombrisonic
