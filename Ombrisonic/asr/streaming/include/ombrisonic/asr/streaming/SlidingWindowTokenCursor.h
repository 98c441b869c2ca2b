#pragma once
// The producer's record of the last published token revision, and the lineage
// rules a new revision must follow from it. Plain value; not thread-safe.

#include "ombrisonic/asr/streaming/SlidingWindowTokenRevision.h"

#include <cstdint>
#include <string>

namespace ombrisonic {

struct SlidingWindowTokenCursor {
    std::string jobID;
    std::int64_t ordinal = 0;
    std::int64_t count = 0;   // tokens after the last published revision
    std::int64_t stable = 0;
    bool isTerminal = false;
    SampleRange window;
    SampleRange center;

    // A new job: fresh random jobID, everything else zero or empty.
    static SlidingWindowTokenCursor start();

    // Whether `update` may be published after this cursor (every lineage and
    // token-timing rule). Does not change the cursor.
    bool admits(const SlidingWindowTokenUpdate& update) const;

    // Checks `update` and, when it is admitted, moves the cursor past it.
    // Throws SlidingWindowTokenStreamError(invalidLineage), cursor unchanged, otherwise.
    void publish(const SlidingWindowTokenUpdate& update);

    // The job's last update: no tokens, every count the current count, not
    // confirmed; the cursor becomes terminal. Throws invalidLineage (cursor
    // unchanged) when the cursor is terminal already or inconsistent.
    SlidingWindowTokenUpdate makeTerminalUpdate();

    bool operator==(const SlidingWindowTokenCursor&) const = default;
};

}  // namespace ombrisonic
