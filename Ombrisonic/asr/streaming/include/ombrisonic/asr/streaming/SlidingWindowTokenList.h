#pragma once
// What a token-stream subscriber holds: the token list that the revisions
// received so far describe. Plain value; not thread-safe.

#include "ombrisonic/asr/streaming/SlidingWindowTokenRevision.h"

#include <cstdint>
#include <vector>

namespace ombrisonic {

class SlidingWindowTokenList {
public:
    // Applies the next update of the job. Throws SlidingWindowTokenStreamError
    // (invalidLineage), list unchanged, when it does not follow: wrong ordinal,
    // a previous count other than the list's length, a retained count beyond it,
    // or an update after the terminal one.
    void apply(const SlidingWindowTokenUpdate& update);

    const std::vector<TokenTiming>& tokens() const { return tokens_; }
    // Leading tokens that are final; all of them once the job ended.
    std::int64_t stableCount() const { return stable_; }
    bool isFinished() const { return finished_; }

private:
    std::vector<TokenTiming> tokens_;
    std::int64_t lastOrdinal_ = 0;
    std::int64_t stable_ = 0;
    bool finished_ = false;
};

}  // namespace ombrisonic
