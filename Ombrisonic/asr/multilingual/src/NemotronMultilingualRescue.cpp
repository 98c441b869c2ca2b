/*
 * Decides which token ids may be shown in a partial transcript while a rescue span may be open.
 * Limits given as frame numbers are turned into seconds with nemotronRescueFrameSeconds and
 * compared with the token start times. The cut found in the timings is then mapped back to the id
 * list, which also holds tags that have no timing.
 */
#include "ombrisonic/asr/multilingual/NemotronMultilingualRescue.h"

#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include <algorithm>

namespace ombrisonic {

bool nemotronSpanHasLexicalTokens(const std::vector<TokenTiming>& timings, std::int64_t startFrame,
                                  std::int64_t lastSpeechFrame) {
    // The window reaches one frame before the start and five past the last speech: a span of 10 to
    // 20 accepts tokens from frame 9 to 25.
    const double lo = static_cast<double>(startFrame - 1) * nemotronRescueFrameSeconds;
    const double hi = static_cast<double>(lastSpeechFrame + 5) * nemotronRescueFrameSeconds;
    return std::any_of(timings.begin(), timings.end(), [&](const TokenTiming& timing) {
        return timing.startTime >= lo && timing.startTime <= hi && containsAlphanumeric(timing.token);
    });
}

// Tags are skipped while counting: for the ids tag, a, b, tag, c, index 2 gives position 4. An
// index past the last untagged id gives ids.size().
std::size_t nemotronIdPositionOfTiming(const std::vector<std::int64_t>& ids, const std::set<std::int64_t>& tags,
                                       std::size_t timingIndex) {
    std::size_t untagged = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (tags.contains(ids[i])) continue;
        if (untagged == timingIndex) return i;
        ++untagged;
    }
    return ids.size();
}

std::vector<std::int64_t> nemotronTokensForPartialPublication(const std::vector<std::int64_t>& ids,
                                                              const std::vector<TokenTiming>& timings,
                                                              const std::set<std::int64_t>& tags,
                                                              const std::optional<NemotronRescueOpenSpan>& openSpan,
                                                              std::int64_t referenceFrame) {
    std::int64_t holdBackFrame = referenceFrame;
    // An overflowed span, or one that already has lexical tokens, holds nothing back. Otherwise
    // the cut moves to the span's start less its pre-roll.
    if (openSpan) {
        if (openSpan->overflowed ||
            nemotronSpanHasLexicalTokens(timings, openSpan->startFrame, openSpan->lastSpeechFrame)) {
            return ids;
        }
        holdBackFrame = openSpan->startFrame - openSpan->preRollFrames;
    }
    const double holdBack = static_cast<double>(std::max<std::int64_t>(0, holdBackFrame)) * nemotronRescueFrameSeconds;
    // The timings have to be in time order, as the scan stops at the first one past the cut.
    std::size_t i = 0;
    while (i < timings.size() && !(timings[i].startTime > holdBack)) ++i;
    const std::size_t position = nemotronIdPositionOfTiming(ids, tags, i);
    return std::vector<std::int64_t>(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(position));
}

}  // namespace ombrisonic
