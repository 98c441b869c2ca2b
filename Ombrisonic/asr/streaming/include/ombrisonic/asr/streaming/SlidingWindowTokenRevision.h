#pragma once
// One revision of a sliding-window token stream and the update that carries it. Plain values.

#include "ombrisonic/asr/TokenTiming.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ombrisonic {

// Half-open range of sample positions at 16 kHz from the start of the stream.
struct SampleRange {
    std::int64_t lowerBound = 0;
    std::int64_t upperBound = 0;
    bool operator==(const SampleRange&) const = default;
};

struct SlidingWindowTokenRevision {
    std::string jobID;               // UUID text, fixed for one stream
    std::int64_t ordinal = 0;        // 1 for a job's first revision
    std::int64_t previousTokenCount = 0;
    std::int64_t retainedTokenCount = 0;  // leading tokens kept of the previous ones
    std::int64_t stableTokenCount = 0;    // leading tokens no later revision takes back
    SampleRange window;
    SampleRange center;              // the window's new audio, inside `window`
    bool isTerminal = false;
    bool operator==(const SlidingWindowTokenRevision&) const = default;
};

struct SlidingWindowTokenUpdate {
    std::vector<TokenTiming> tokens;  // follow the retained ones
    SlidingWindowTokenRevision revision;
    bool isConfirmed = false;
    bool operator==(const SlidingWindowTokenUpdate&) const = default;
};

}  // namespace ombrisonic
