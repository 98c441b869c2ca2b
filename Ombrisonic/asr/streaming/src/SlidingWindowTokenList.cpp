/*
 * Rebuilds the token list on the receiving side by applying updates strictly in order. An update
 * with a skipped or repeated ordinal, a different previous count, or one that comes after the
 * terminal update throws and leaves the list untouched.
 */
#include "ombrisonic/asr/streaming/SlidingWindowTokenList.h"

#include "ombrisonic/asr/streaming/SlidingWindowTokenStreamError.h"

#include <algorithm>

namespace ombrisonic {

void SlidingWindowTokenList::apply(const SlidingWindowTokenUpdate& update) {
    const SlidingWindowTokenRevision& revision = update.revision;
    const auto held = static_cast<std::int64_t>(tokens_.size());
    const bool follows = !finished_ && revision.ordinal == lastOrdinal_ + 1 &&
                         revision.previousTokenCount == held && revision.retainedTokenCount >= 0 &&
                         revision.retainedTokenCount <= held;
    if (!follows) {
        throw SlidingWindowTokenStreamError(SlidingWindowTokenStreamError::Code::invalidLineage);
    }
    // The check above limits this to shortening. Holding 5 tokens, an update that retains 3 and
    // brings 4 leaves 7.
    tokens_.resize(static_cast<std::size_t>(revision.retainedTokenCount));
    tokens_.insert(tokens_.end(), update.tokens.begin(), update.tokens.end());
    lastOrdinal_ = revision.ordinal;
    const auto now = static_cast<std::int64_t>(tokens_.size());
    if (revision.isTerminal) {
        finished_ = true;
        stable_ = now;
    } else {
        stable_ = std::clamp<std::int64_t>(revision.stableTokenCount, 0, now);
    }
}

}  // namespace ombrisonic
