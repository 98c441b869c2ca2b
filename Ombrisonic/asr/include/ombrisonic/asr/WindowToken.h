#pragma once
// One decoded token of a long-audio window: its id, the global encoder frame
// (80 ms, 1,280 samples at 16 kHz) it was emitted at, its confidence and its
// duration in frames.

#include <cstdint>

namespace ombrisonic {

struct WindowToken {
    int tokenId = 0;
    std::int64_t timestamp = 0;
    float confidence = 0.0f;
    int duration = 0;
    bool operator==(const WindowToken&) const = default;
};

}  // namespace ombrisonic
