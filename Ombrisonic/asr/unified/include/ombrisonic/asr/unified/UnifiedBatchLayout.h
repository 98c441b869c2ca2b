#pragma once
// The offline engine's window plan: frame-aligned windows of just under 15 s that
// overlap by at most 2 s. Plain value; thread-safe.

#include <cstdint>
#include <vector>

#include "ombrisonic/asr/unified/UnifiedConfig.h"

namespace ombrisonic {

struct UnifiedBatchLayout {
    UnifiedConfig config;

    std::int64_t batchWindowSamples() const noexcept;
    std::int64_t overlapSamples() const noexcept;
    std::int64_t strideSamples() const noexcept { return batchWindowSamples() - overlapSamples(); }
    // Window starts for totalSamples samples; a window that would hold only overlap is never started.
    std::vector<std::int64_t> windowStarts(std::int64_t totalSamples) const;
};

}  // namespace ombrisonic
