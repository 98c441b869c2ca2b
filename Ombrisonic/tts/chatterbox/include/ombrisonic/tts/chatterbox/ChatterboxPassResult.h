#pragma once
// What one synthesis pass of either engine gives: samples and stage timings.

#include <cstdint>
#include <vector>

namespace ombrisonic {

struct ChatterboxPassResult {
    std::vector<float> samples;
    // Speech tokens (Nano: plus its three silence tokens).
    std::int64_t speechTokenCount = 0;
    double prefillSeconds = 0;
    double decodeSeconds = 0;
    std::int64_t sampledTokenCount = 0;
    double flowSeconds = 0;
    double vocoderSeconds = 0;
};

}  // namespace ombrisonic
