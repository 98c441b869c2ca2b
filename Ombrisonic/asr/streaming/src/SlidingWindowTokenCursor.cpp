/*
 * Keeps the position of one token stream and decides whether an update may follow what was already
 * published. A new cursor gets its own job ID; each update is then checked against the held
 * counts, stable prefix and audio ranges before the cursor moves. A closing update ends the
 * stream, after which nothing more is admitted. A rejected update throws before any field changes,
 * so the cursor stays at its last good position.
 */
#include "ombrisonic/asr/streaming/SlidingWindowTokenCursor.h"

#include "ombrisonic/asr/streaming/SlidingWindowTokenStreamError.h"
#include "ombrisonic/foundation/TextFormatting.h"

#include <cmath>
#include <limits>

namespace ombrisonic {

namespace {

constexpr std::int64_t cursorMaxCount = std::numeric_limits<std::int64_t>::max();

// Times must be finite and non-negative, each token must end no earlier than it starts, and starts
// may repeat but not go back. Tokens may overlap, since an end is not compared with the next
// start. An empty list passes.
bool tokenTimesValid(const std::vector<TokenTiming>& tokens) {
    double previousStart = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TokenTiming& token = tokens[i];
        if (!std::isfinite(token.startTime) || !std::isfinite(token.endTime)) return false;
        if (token.startTime < 0 || token.endTime < token.startTime) return false;
        // Written so that a NaN confidence fails too.
        if (!(token.confidence >= 0.0f && token.confidence <= 1.0f)) return false;
        if (i > 0 && token.startTime < previousStart) return false;
        previousStart = token.startTime;
    }
    return true;
}

}  // namespace

SlidingWindowTokenCursor SlidingWindowTokenCursor::start() {
    SlidingWindowTokenCursor cursor;
    cursor.jobID = newUUIDText();
    return cursor;
}

// Changes nothing, so it can be asked ahead of publish, which runs the same test itself.
bool SlidingWindowTokenCursor::admits(const SlidingWindowTokenUpdate& update) const {
    const SlidingWindowTokenRevision& revision = update.revision;
    if (isTerminal) return false;
    // Publishing adds one to the ordinal, which would overflow from this value.
    if (ordinal == cursorMaxCount) return false;
    if (revision.retainedTokenCount < 0 || revision.stableTokenCount < 0) return false;
    const auto added = static_cast<std::int64_t>(update.tokens.size());
    // Compared by subtraction because the sum itself could overflow; this relies on the negative
    // check above it.
    if (revision.retainedTokenCount > cursorMaxCount - added) return false;
    const std::int64_t resulting = revision.retainedTokenCount + added;

    if (revision.previousTokenCount != count) return false;
    if (revision.retainedTokenCount > revision.previousTokenCount) return false;
    // Stable tokens can't be withdrawn. With count 10 and stable 6, an update may retain 6 to 10
    // tokens; retaining 7 and adding 4 gives 11, and its new stable count must then lie between 6
    // and 11.
    if (revision.retainedTokenCount < stable) return false;
    if (revision.stableTokenCount < stable) return false;
    if (revision.stableTokenCount > resulting) return false;
    if (revision.window.lowerBound < 0) return false;
    if (revision.center.lowerBound < revision.window.lowerBound) return false;
    // Neither edge of the center may move back, though either may stay where it was.
    if (revision.center.lowerBound < center.lowerBound) return false;
    if (revision.center.upperBound < center.upperBound) return false;
    return tokenTimesValid(update.tokens);
}

void SlidingWindowTokenCursor::publish(const SlidingWindowTokenUpdate& update) {
    if (!admits(update)) {
        throw SlidingWindowTokenStreamError(SlidingWindowTokenStreamError::Code::invalidLineage);
    }
    const SlidingWindowTokenRevision& revision = update.revision;
    // The ordinal advances from the cursor's own value; the one carried by the update is not read.
    ordinal += 1;
    count = revision.retainedTokenCount + static_cast<std::int64_t>(update.tokens.size());
    stable = revision.stableTokenCount;
    window = revision.window;
    center = revision.center;
    isTerminal = false;
}

// Closes the stream with an update that adds no tokens, retains all of them and makes them all
// stable. From ordinal 4 with 11 tokens it yields ordinal 5 with previous, retained and stable
// counts all 11. A second call throws.
SlidingWindowTokenUpdate SlidingWindowTokenCursor::makeTerminalUpdate() {
    const bool consistent = !isTerminal && ordinal != cursorMaxCount && count >= stable &&
                            window.lowerBound >= 0 && center.lowerBound >= window.lowerBound &&
                            window.upperBound >= center.upperBound;
    if (!consistent) {
        throw SlidingWindowTokenStreamError(SlidingWindowTokenStreamError::Code::invalidLineage);
    }
    SlidingWindowTokenUpdate update;
    update.revision = SlidingWindowTokenRevision{
        .jobID = jobID,
        .ordinal = ordinal + 1,
        .previousTokenCount = count,
        .retainedTokenCount = count,
        .stableTokenCount = count,
        .window = window,
        .center = center,
        .isTerminal = true,
    };
    update.isConfirmed = false;
    ordinal += 1;
    stable = count;
    isTerminal = true;
    return update;
}

}  // namespace ombrisonic
