#include "ombrisonic/foundation/ArrayAudioSampleSource.h"

#include "SampleRange.h"

#include <cstring>

namespace ombrisonic {

void ArrayAudioSampleSource::copySamples(float* destination, std::int64_t offset, std::int64_t count) const {
    const auto range = detail::clampSampleRange(offset, count, sampleCount());
    if (range.count == 0) return;
    // memmove: the destination may lie inside the caller's own copy of these samples.
    std::memmove(destination, samples_.data() + range.offset, static_cast<std::size_t>(range.count) * sizeof(float));
}

}  // namespace ombrisonic
