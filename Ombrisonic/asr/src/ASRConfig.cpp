#include "ombrisonic/asr/ASRConfig.h"

#include <utility>

namespace ombrisonic {

ASRConfig::ASRConfig(std::int64_t sampleRate, TdtConfig tdtConfig, std::int64_t encoderHiddenSize,
                     std::int64_t parallelChunkConcurrency, bool streamingEnabled, std::int64_t streamingThreshold,
                     std::optional<bool> melChunkContext, bool dualDecodeArbitration, bool seamGapRepair,
                     double seamGapRepairMinGapSeconds, bool seamTimingRealignment,
                     AudioConverter::ResamplerQuality resamplerQuality)
    : sampleRate_(sampleRate),
      tdtConfig_(std::move(tdtConfig)),
      encoderHiddenSize_(encoderHiddenSize),
      parallelChunkConcurrency_(parallelChunkConcurrency >= 2 ? parallelChunkConcurrency : 1),
      streamingEnabled_(streamingEnabled),
      streamingThreshold_(streamingThreshold),
      melChunkContextOverride_(melChunkContext),
      dualDecodeArbitration_(dualDecodeArbitration),
      seamGapRepair_(seamGapRepair),
      // NaN compares false, so it lands on the floor too.
      seamGapRepairMinGapSeconds_(seamGapRepairMinGapSeconds > 0.5 ? seamGapRepairMinGapSeconds : 0.5),
      seamTimingRealignment_(seamTimingRealignment),
      resamplerQuality_(resamplerQuality) {}

const ASRConfig& ASRConfig::defaultConfig() {
    static const ASRConfig config;
    return config;
}

}  // namespace ombrisonic
