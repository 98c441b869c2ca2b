/*
 * Holds the audio, context and decoder sizes that the batch layout and the manager compute with,
 * and rejects values they could not divide by.
 */
#include "ombrisonic/asr/unified/UnifiedConfig.h"

#include <stdexcept>

namespace ombrisonic {

// Without an explicit blank index, the one belonging to the model family is used.
UnifiedConfig::UnifiedConfig(std::int64_t leftFrames_, std::int64_t chunkFrames_, std::int64_t rightFrames_,
                             std::int64_t sampleRate_, std::int64_t frameSamples_, std::int64_t melFeatures_,
                             std::int64_t decoderLayers_, std::int64_t decoderHidden_,
                             std::optional<std::int64_t> blankIdx_, std::int64_t maxSymbolsPerFrame_,
                             bool seamTimingRealignment_, UnifiedModelFamily family_)
    : family(family_),
      leftFrames(leftFrames_),
      chunkFrames(chunkFrames_),
      rightFrames(rightFrames_),
      sampleRate(sampleRate_),
      frameSamples(frameSamples_),
      melFeatures(melFeatures_),
      decoderLayers(decoderLayers_),
      decoderHidden(decoderHidden_),
      blankIdx(blankIdx_.value_or(family_.blankIdx())),
      maxSymbolsPerFrame(maxSymbolsPerFrame_),
      seamTimingRealignment(seamTimingRealignment_) {
    // Sample rate and frame size are divisors in the layout and timing code, so zero must not get
    // through.
    if (sampleRate <= 0) throw std::invalid_argument("Unified configuration needs a positive sample rate");
    if (frameSamples <= 0) throw std::invalid_argument("Unified configuration needs a positive frame size");
}

UnifiedConfig UnifiedConfig::standard(std::int64_t chunkFrames, std::int64_t rightFrames) {
    // Frames of 1280 samples at 16000 Hz last 80 ms, so the 70 left frames cover 5.6 s.
    return UnifiedConfig(70, chunkFrames, rightFrames, 16000, 1280, 128, 2, 640, 1024, 10, true,
                         UnifiedModelFamily::parakeetEnglish());
}

// Joins left, chunk and right frames in that order: 70, 7 and 2 give "70_7_2".
std::string UnifiedConfig::contextSuffix() const {
    return std::to_string(leftFrames) + "_" + std::to_string(chunkFrames) + "_" + std::to_string(rightFrames);
}

}  // namespace ombrisonic
