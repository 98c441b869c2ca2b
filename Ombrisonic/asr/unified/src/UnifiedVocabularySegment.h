#pragma once
// The pure steps of the streaming engine's vocabulary segment commit: where a segment
// ends, its text, and its timings moved onto the buffered audio's time base.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ombrisonic/asr/TokenTiming.h"

namespace ombrisonic {

// How many timings from the front a commit takes: all of them when forced; otherwise up
// to (not including) the last word start (a text beginning with a space), so the last,
// possibly unfinished word stays. None when nothing would be committed.
std::optional<std::size_t> unifiedVocabularyCut(std::span<const TokenTiming> timings, bool force);

// The texts joined without separator.
std::string unifiedJoinedTimingText(std::span<const TokenTiming> timings);

struct UnifiedRebasedSegment {
    std::vector<TokenTiming> timings;  // seconds from the buffered audio's first sample
    bool droppedAny = false;           // some timing started before that audio
};

// Timings starting at or after `offsetSeconds`, moved back by it (ends never below 0).
UnifiedRebasedSegment unifiedRebaseSegment(std::span<const TokenTiming> timings, double offsetSeconds);

}  // namespace ombrisonic
