/*
 * Splits audio into overlapping windows whose size and overlap are whole numbers of encoder
 * frames.
 */
#include "ombrisonic/asr/unified/UnifiedBatchLayout.h"

#include <algorithm>

namespace ombrisonic {

std::int64_t UnifiedBatchLayout::batchWindowSamples() const noexcept {
    // The inner division rounds down: 240000 / 1280 gives 187 frames, or 239360 samples.
    return config.frameSamples * (15 * config.sampleRate / config.frameSamples);
}

std::int64_t UnifiedBatchLayout::overlapSamples() const noexcept {
    const std::int64_t limit = std::min(batchWindowSamples() / 2, 2 * config.sampleRate);
    return config.frameSamples * (limit / config.frameSamples);
}

std::vector<std::int64_t> UnifiedBatchLayout::windowStarts(std::int64_t totalSamples) const {
    std::vector<std::int64_t> starts;
    if (totalSamples <= 0) return starts;
    starts.push_back(0);
    const std::int64_t stride = strideSamples();
    if (stride <= 0) return starts;
    for (std::int64_t start = stride; start < totalSamples; start += stride) {
        // A start is kept only if audio extends past its overlap; with a 32000-sample overlap,
        // start 100000 needs more than 132000 samples.
        if (start + overlapSamples() < totalSamples) starts.push_back(start);
    }
    return starts;
}

}  // namespace ombrisonic
