/*
 * Finds a commit's cut by scanning back for a word start, joins token texts and shifts timings by
 * an offset, all without changing the caller's timings.
 */
#include "UnifiedVocabularySegment.h"

#include <algorithm>

namespace ombrisonic {

std::optional<std::size_t> unifiedVocabularyCut(std::span<const TokenTiming> timings, bool force) {
    if (timings.empty()) return std::nullopt;
    if (force) return timings.size();
    // Index 0 is not tried, as a cut there would commit nothing. For " cube", " net", "tis", " we"
    // the cut is 3.
    for (std::size_t i = timings.size(); i-- > 1;) {
        if (!timings[i].token.empty() && timings[i].token.front() == ' ') return i;
    }
    return std::nullopt;
}

std::string unifiedJoinedTimingText(std::span<const TokenTiming> timings) {
    std::string text;
    for (const auto& timing : timings) text += timing.token;
    return text;
}

UnifiedRebasedSegment unifiedRebaseSegment(std::span<const TokenTiming> timings, double offsetSeconds) {
    UnifiedRebasedSegment segment;
    segment.timings.reserve(timings.size());
    for (const auto& timing : timings) {
        if (timing.startTime < offsetSeconds) {
            segment.droppedAny = true;
            continue;
        }
        // With an offset of 13.56 s, a start at 14.56 s becomes 1 s.
        TokenTiming moved = timing;
        moved.startTime = timing.startTime - offsetSeconds;
        moved.endTime = std::max(0.0, timing.endTime - offsetSeconds);
        segment.timings.push_back(std::move(moved));
    }
    return segment;
}

}  // namespace ombrisonic
