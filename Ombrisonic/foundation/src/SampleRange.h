#pragma once
// The clamping rule every sample source applies to a requested range.

#include <algorithm>
#include <cstdint>

namespace ombrisonic::detail {

struct SampleRange {
    std::int64_t offset = 0;
    std::int64_t count = 0;  // 0: copy nothing
};

// A negative offset counts as 0; the count stops at the end of the samples.
inline SampleRange clampSampleRange(std::int64_t offset, std::int64_t count, std::int64_t sampleCount) {
    if (count <= 0 || sampleCount <= 0) return {};
    const std::int64_t start = std::max<std::int64_t>(offset, 0);
    if (start >= sampleCount) return {};
    return {start, std::min(count, sampleCount - start)};
}

}  // namespace ombrisonic::detail
