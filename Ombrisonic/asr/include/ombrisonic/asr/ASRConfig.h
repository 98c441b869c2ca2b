#pragma once
// Configuration of the batch recognizer. Immutable value; thread-safe to share.

#include "ombrisonic/asr/TdtConfig.h"
#include "ombrisonic/foundation/AudioConverter.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace ombrisonic {

class ASRConfig {
public:
    // All defaults.
    ASRConfig() = default;
    // parallelChunkConcurrency below 1 becomes 1; seamGapRepairMinGapSeconds not above 0.5
    // (or NaN) becomes 0.5. Everything else is stored unchanged.
    ASRConfig(std::int64_t sampleRate, TdtConfig tdtConfig, std::int64_t encoderHiddenSize,
              std::int64_t parallelChunkConcurrency, bool streamingEnabled, std::int64_t streamingThreshold,
              std::optional<bool> melChunkContext, bool dualDecodeArbitration, bool seamGapRepair,
              double seamGapRepairMinGapSeconds, bool seamTimingRealignment,
              AudioConverter::ResamplerQuality resamplerQuality);

    // Shared value with every default, built once on first use.
    static const ASRConfig& defaultConfig();

    std::int64_t sampleRate() const noexcept { return sampleRate_; }  // Hz
    const TdtConfig& tdtConfig() const noexcept { return tdtConfig_; }
    std::int64_t encoderHiddenSize() const noexcept { return encoderHiddenSize_; }  // values per frame
    std::int64_t parallelChunkConcurrency() const noexcept { return parallelChunkConcurrency_; }
    bool streamingEnabled() const noexcept { return streamingEnabled_; }
    std::int64_t streamingThreshold() const noexcept { return streamingThreshold_; }  // samples
    std::optional<bool> melChunkContextOverride() const noexcept { return melChunkContextOverride_; }
    bool dualDecodeArbitration() const noexcept { return dualDecodeArbitration_; }
    bool seamGapRepair() const noexcept { return seamGapRepair_; }
    double seamGapRepairMinGapSeconds() const noexcept { return seamGapRepairMinGapSeconds_; }
    bool seamTimingRealignment() const noexcept { return seamTimingRealignment_; }
    AudioConverter::ResamplerQuality resamplerQuality() const noexcept { return resamplerQuality_; }

    // The override when set, else true.
    bool melChunkContext() const noexcept { return melChunkContextOverride_.value_or(true); }

    // Equal to this one with tdtConfig().blankId 1024; rebuilt through the
    // initializer (so the clamps apply again) unless it already is 1024.
    ASRConfig withBlankId1024() const {
        if (tdtConfig_.blankId == 1024) return *this;
        TdtConfig tdt = tdtConfig_;
        tdt.blankId = 1024;
        return ASRConfig(sampleRate_, std::move(tdt), encoderHiddenSize_, parallelChunkConcurrency_, streamingEnabled_,
                         streamingThreshold_, melChunkContextOverride_, dualDecodeArbitration_, seamGapRepair_,
                         seamGapRepairMinGapSeconds_, seamTimingRealignment_, resamplerQuality_);
    }

    bool operator==(const ASRConfig&) const = default;

private:
    std::int64_t sampleRate_ = 16000;
    TdtConfig tdtConfig_;
    std::int64_t encoderHiddenSize_ = 1024;
    std::int64_t parallelChunkConcurrency_ = 4;
    bool streamingEnabled_ = true;
    std::int64_t streamingThreshold_ = 480000;  // 30 s at 16 kHz
    std::optional<bool> melChunkContextOverride_;
    bool dualDecodeArbitration_ = false;
    bool seamGapRepair_ = true;
    double seamGapRepairMinGapSeconds_ = 0.5;
    bool seamTimingRealignment_ = true;
    AudioConverter::ResamplerQuality resamplerQuality_ = AudioConverter::ResamplerQuality::balanced;
};

}  // namespace ombrisonic
