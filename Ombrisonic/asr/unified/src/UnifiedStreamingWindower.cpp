/*
 * Cuts a growing sample stream into overlapping encoder windows and tells for each where it starts
 * and how many right frames to hold back. consumedSamples remembers the last window's end, so
 * repeated nextWindow calls step through the audio until nothing is returned.
 */
#include "ombrisonic/asr/unified/UnifiedStreamingWindower.h"

#include <algorithm>

namespace ombrisonic {

std::optional<UnifiedStreamingWindower::Window> UnifiedStreamingWindower::nextWindow(std::int64_t totalSamples,
                                                                                     bool isFinal) {
    if (finalFlushEmitted) return std::nullopt;
    // The first window also needs its look-ahead.
    const std::int64_t needed = config.chunkSamples() + (consumedSamples == 0 ? config.rightSamples() : 0);
    std::int64_t end = consumedSamples + needed;
    if (totalSamples < end) {
        if (!isFinal) return std::nullopt;
        // If every sample is already consumed, a final window still comes, since frames held back
        // as look-ahead remain to be decoded.
        if (consumedSamples > totalSamples || (consumedSamples == 0 && totalSamples == 0)) return std::nullopt;
        end = totalSamples;
    }
    const bool finalWindow = isFinal && end >= totalSamples;
    if (finalWindow) finalFlushEmitted = true;

    const std::int64_t frame = config.frameSamples;
    const std::int64_t earliest = std::max<std::int64_t>(0, end - config.windowSamples());
    // Rounds up to a frame boundary: with 1,280-sample frames, 5,280 becomes 6,400, which is frame
    // 5.
    const std::int64_t start = (earliest + frame - 1) / frame * frame;
    consumedSamples = end;
    return Window{start, end, start / frame, finalWindow ? 0 : config.rightFrames};
}

void UnifiedStreamingWindower::reset() noexcept {
    consumedSamples = 0;
    decodedFrames = 0;
    finalFlushEmitted = false;
}

}  // namespace ombrisonic
