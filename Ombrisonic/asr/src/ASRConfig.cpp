#include "ombrisonic/asr/ASRConfig.h"

namespace ombrisonic {

const ASRConfig& ASRConfig::defaultConfig() {
    static const ASRConfig config;
    return config;
}

ASRConfig ASRConfig::validated() const {
    ASRConfig result = *this;
    if (result.parallelChunkConcurrency < 1) result.parallelChunkConcurrency = 1;
    // NaN compares false, so it lands on the floor too.
    if (!(result.seamGapRepairMinGapSeconds > 0.5)) result.seamGapRepairMinGapSeconds = 0.5;
    return result;
}

ASRConfig ASRConfig::withBlankId1024() const {
    ASRConfig result = validated();
    result.tdtConfig.blankId = 1024;
    return result;
}

}  // namespace ombrisonic
