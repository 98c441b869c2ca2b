#pragma once
// Turns a growing sample count into encoder windows of left context, new chunk and
// look-ahead. Plain value owned by one engine; not thread-safe.

#include <cstdint>
#include <optional>

#include "ombrisonic/asr/unified/UnifiedConfig.h"

namespace ombrisonic {

struct UnifiedStreamingWindower {
    struct Window {
        std::int64_t startSample;  // absolute, a multiple of frameSamples
        std::int64_t endSample;    // absolute, exclusive
        std::int64_t startFrame;   // startSample / frameSamples
        // Trailing frames that are look-ahead only and must not be decoded yet; 0 for the final window.
        std::int64_t rightContextFrames;
        bool operator==(const Window&) const = default;
    };

    explicit UnifiedStreamingWindower(UnifiedConfig config_) : config(config_) {}

    // totalSamples: absolute count received so far. Nothing until a full chunk (plus the first
    // window's look-ahead) is there, unless final; nothing at all after the final window.
    std::optional<Window> nextWindow(std::int64_t totalSamples, bool isFinal);
    void reset() noexcept;

    UnifiedConfig config;
    std::int64_t consumedSamples = 0;  // absolute end of the last issued window
    std::int64_t decodedFrames = 0;    // absolute; advanced by the engine
    bool finalFlushEmitted = false;
};

}  // namespace ombrisonic
