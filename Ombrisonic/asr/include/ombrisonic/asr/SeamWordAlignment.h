#pragma once
// Lines up the start of a streaming window with the end of the stream where the
// two decoded the same speech, and says how much of each side goes. Frames are
// recording encoder frames (80 ms). Pure functions, safe on any thread.

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace ombrisonic {

// For word-piece vocabularies (U+2581 word marks). Returns (trailing previous
// tokens to drop, leading current tokens to drop); (0, 0) for inconsistent input.
// splitIndex: first previous token the window decodes again; stableTokenCount:
// leading previous tokens that may not be dropped.
std::pair<std::int64_t, std::int64_t> resolveWordSeam(
    std::span<const std::int64_t> previousTokens, std::span<const std::int64_t> previousTimestamps,
    std::int64_t splitIndex, std::span<const std::int64_t> currentTokens,
    std::span<const std::int64_t> currentTimestamps, std::span<const std::string> currentPieces,
    std::span<const std::string> previousPieces, std::span<const std::string> suppressedPieces,
    std::span<const std::int64_t> suppressedTimestamps, std::int64_t stableTokenCount, std::int64_t nearTolerance,
    std::int64_t matchTolerance);

// For character vocabularies: leading current tokens that repeat, by token or by
// first character at the same time, the first keptCount previous tokens.
std::int64_t leadingCharacterDuplicateCount(std::span<const std::int64_t> previousTokens,
                                            std::span<const std::string> previousPieces,
                                            std::span<const std::int64_t> previousTimestamps, std::int64_t keptCount,
                                            std::span<const std::int64_t> currentTokens,
                                            std::span<const std::string> currentPieces,
                                            std::span<const std::int64_t> currentTimestamps,
                                            std::int64_t nearTolerance);

}  // namespace ombrisonic
