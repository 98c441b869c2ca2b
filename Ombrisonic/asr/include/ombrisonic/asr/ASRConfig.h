#pragma once
// Configuration of the batch recognizer. A plain value with named fields and
// in-class defaults, built with designated initializers:
//   ASRConfig{.parallelChunkConcurrency = 8, .dualDecodeArbitration = true}
// The recognizer keeps validated() of what it is given, so the clamps apply
// however the value was made. Thread-safe to share once built.

#include "ombrisonic/asr/TdtConfig.h"
#include "ombrisonic/foundation/AudioConverter.h"

#include <cstdint>
#include <optional>

namespace ombrisonic {

struct ASRConfig {
    std::int64_t sampleRate = 16000;  // Hz
    TdtConfig tdtConfig{};
    std::int64_t encoderHiddenSize = 1024;  // values per encoder frame
    // Recognizers decoding the windows of a long recording at once; below 1 means 1.
    std::int64_t parallelChunkConcurrency = 4;
    bool streamingEnabled = true;
    std::int64_t streamingThreshold = 480000;  // samples (30 s at 16 kHz)
    std::optional<bool> melChunkContextOverride{};
    bool dualDecodeArbitration = false;
    bool seamGapRepair = true;
    // Shortest silent seam gap worth a repair probe; not above 0.5 (or NaN) means 0.5.
    double seamGapRepairMinGapSeconds = 0.5;
    bool seamTimingRealignment = true;
    AudioConverter::ResamplerQuality resamplerQuality = AudioConverter::ResamplerQuality::balanced;

    // Shared value with every default, built once on first use.
    static const ASRConfig& defaultConfig();

    // This value with the clamps applied: parallelChunkConcurrency at least 1,
    // seamGapRepairMinGapSeconds above 0.5 or else 0.5. The rest unchanged.
    ASRConfig validated() const;

    // The override when set, else true.
    bool melChunkContext() const noexcept { return melChunkContextOverride.value_or(true); }

    // Validated, with tdtConfig.blankId 1024.
    ASRConfig withBlankId1024() const;

    bool operator==(const ASRConfig&) const = default;
};

}  // namespace ombrisonic
