/*
 * Joins a newly decoded window to the running transcript. planSeam chooses the previous token from
 * which the tail may be replaced and the window frame where emission starts. mergeSeam takes that
 * plan with the same context and settles the tail, by time for Japanese and through
 * resolveWordSeam otherwise; tokenOverlapDrop then removes leading tokens that still repeat the
 * context. Previous timestamps count from the recording's start and window timestamps from the
 * window's, so windowFrameOffset is added before comparing. Previous tokens are not modified: the
 * result carries a count to drop from their end.
 */
#include "StreamingSeamMerge.h"

#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/SeamWordAlignment.h"
#include "ombrisonic/asr/SequenceMatching.h"
#include "ombrisonic/asr/WordPieces.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace ombrisonic::detail {
namespace {

// Frames by which emission starts ahead of the anchor token, so that a word timed slightly earlier
// in the new window is still emitted.
constexpr std::int64_t kEmissionMargin = 5;
constexpr std::int64_t kJapaneseTailSpan = 12;
constexpr std::int64_t kNearTolerance = 5;
constexpr std::int64_t kMatchTolerance = 10;
constexpr std::int64_t kReplayTolerance = 10;
constexpr std::int64_t kOverlapSearchLength = 12;
// Serves both as the longest run searched for and as the number of trailing context tokens in
// which it may start.
constexpr std::int64_t kCommonRunDepth = 15;

std::vector<std::string> piecesOf(std::span<const int> ids, const AsrVocabulary& vocabulary) {
    std::vector<std::string> pieces;
    pieces.reserve(ids.size());
    for (const int id : ids) {
        const auto found = vocabulary.find(id);
        // An unknown id still yields an empty piece, which keeps pieces and ids aligned by index.
        pieces.push_back(found == vocabulary.end() ? std::string() : found->second);
    }
    return pieces;
}

std::vector<std::int64_t> widened(std::span<const int> values) { return {values.begin(), values.end()}; }

std::vector<std::int64_t> recordingFrames(std::span<const int> windowFrames, int offset) {
    std::vector<std::int64_t> frames;
    frames.reserve(windowFrames.size());
    // Widened before the addition, so the sum is not computed in int.
    for (const int frame : windowFrames) frames.push_back(static_cast<std::int64_t>(frame) + offset);
    return frames;
}

// Removes the same number of entries from all three vectors to keep them parallel. A negative
// count removes nothing, and each vector is limited by its own size.
void dropLeading(SeamWindow& window, std::int64_t count) {
    const auto k = static_cast<std::size_t>(std::max<std::int64_t>(0, count));
    const auto cut = [](auto& values, std::size_t n) {
        values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(std::min(n, values.size())));
    };
    cut(window.tokens, k);
    cut(window.timestamps, k);
    cut(window.confidences, k);
}

void logSeam(const AppLogger& logger, std::int64_t dropped, std::int64_t leading) {
    logger.debug("Window seam: dropped " + std::to_string(dropped) + " trailing previous token(s), " +
                 std::to_string(leading) + " leading current token(s)");
}

// Leading current tokens that repeat the end of the previous context.
std::int64_t tokenOverlapDrop(const SeamContext& context, std::span<const int> previousTokens,
                              std::optional<std::span<const int>> previousTimestamps, const SeamWindow& window,
                              bool characterDuplicates, const AppLogger& logger) {
    const std::vector<int>& current = window.tokens;
    if (previousTokens.empty() || current.empty()) return 0;
    // The outer test covers an absent pointer and the inner one an empty optional; both must pass
    // before the double dereference used elsewhere.
    const bool timed = context.previousTimestamps && context.previousTimestamps->has_value();
    std::vector<int> currentFrames;
    if (timed) {
        for (const int frame : window.timestamps) currentFrames.push_back(frame + context.windowFrameOffset);
    }

    std::int64_t drop = 0;
    // A single repeated punctuation mark is too short for the searches below, which need two
    // tokens, so it is dropped here and the searches start behind it.
    if (previousTokens.back() == current.front() && context.punctuationTokenIds &&
        context.punctuationTokenIds->contains(current.front())) {
        drop = 1;
    }
    const auto skip = static_cast<std::size_t>(drop);
    const std::vector<TimedToken> previousTimed = AsrManager::makeTimedTokens(previousTokens, previousTimestamps);
    const std::span<const int> remaining = std::span<const int>(current).subspan(skip);
    std::optional<std::span<const int>> remainingFrames;
    // Frames can be fewer than tokens, and subspan must not start past their end.
    if (timed) remainingFrames = std::span<const int>(currentFrames).subspan(std::min(skip, currentFrames.size()));
    const std::vector<TimedToken> currentTimed = AsrManager::makeTimedTokens(remaining, remainingFrames);

    if (const auto overlap = findLongestTokenOverlap(previousTimed, currentTimed, kOverlapSearchLength,
                                                     kMatchTolerance)) {
        logger.debug("Found exact suffix-prefix overlap of length " + std::to_string(overlap->length));
        drop += overlap->length;
    } else if (const auto run = findLongestCommonTokenRun(
                   previousTimed, currentTimed,
                   std::min<std::int64_t>(static_cast<std::int64_t>(previousTokens.size()), kCommonRunDepth),
                   context.boundarySearchFrames, kMatchTolerance)) {
        logger.debug("Found duplicate sequence length=" + std::to_string(run->length) +
                     " at currStart=" + std::to_string(run->rightStartIndex) +
                     " (boundarySearch=" + std::to_string(context.boundarySearchFrames) + ")");
        // Tokens in front of the run go as well. After a dropped punctuation mark, a run of 3 at
        // start 2 gives 1 + 2 + 3 = 6.
        drop += run->rightStartIndex + run->length;
    }

    // Only a fallback for when nothing else was found, since a character match is weaker evidence
    // than equal token ids.
    if (characterDuplicates && drop == 0 && timed && context.vocabulary) {
        const std::vector<int>& allTimestamps = **context.previousTimestamps;
        // The full previous context is passed with the kept length beside it, because the callee
        // also looks at the token just after the kept part. The temporary vectors live until the
        // call returns, so the spans made from them stay valid.
        drop = leadingCharacterDuplicateCount(
            widened(context.previousTokens), piecesOf(context.previousTokens, *context.vocabulary),
            widened(allTimestamps), static_cast<std::int64_t>(previousTokens.size()), widened(current),
            piecesOf(current, *context.vocabulary), widened(currentFrames), kNearTolerance);
    }
    return drop;
}

}  // namespace

// Must run before the window is decoded, as emissionStart tells the decoder where to begin.
// Without previous tokens the plan keeps its defaults; without a split the anchor is the latest
// previous timestamp.
SeamPlan planSeam(const SeamContext& context) {
    SeamPlan plan;
    const auto n = static_cast<std::int64_t>(context.previousTokens.size());
    const bool timed = context.previousTimestamps && context.previousTimestamps->has_value();
    // Tokens without timestamps cannot be placed in time, so only the continuing flag is set.
    if (n > 0 && !timed) {
        plan.continuing = true;
        return plan;
    }
    if (n == 0) return plan;

    const std::vector<int>& timestamps = **context.previousTimestamps;
    const std::int64_t largest =
        timestamps.empty() ? 0 : *std::max_element(timestamps.begin(), timestamps.end());
    // A split index is used on tokens and timestamps alike, so it is set only when both have the
    // same length.
    if (static_cast<std::int64_t>(timestamps.size()) == n) {
        std::optional<std::int64_t> start;
        if (context.japanese) {
            // The later of two bounds applies: with the largest timestamp 200 and the window
            // starting at 180, these are 188 and 192, so the tail starts at the first token from
            // 192 on.
            const std::int64_t cutoff =
                std::max(largest - kJapaneseTailSpan, static_cast<std::int64_t>(context.windowFrameOffset) + 12);
            for (std::int64_t i = 0; i < n; ++i) {
                if (timestamps[static_cast<std::size_t>(i)] >= cutoff) {
                    start = i;
                    break;
                }
            }
            // A tail that would span the whole context gives no split. Otherwise the start moves
            // up past stable tokens and tokens from before the last window.
            if (start && *start > 0) {
                start = std::max({*start, context.stableTokenCount, context.lastWindowTokenStart});
            } else {
                start.reset();
            }
        } else if (context.vocabulary) {
            const std::vector<std::string> pieces = piecesOf(context.previousTokens, *context.vocabulary);
            if (const auto wordStart = lastWordStartIndex(pieces)) {
                start = std::max(*wordStart, context.stableTokenCount);
            }
        }
        // Raising the start may push it to n or beyond, which leaves no tail and so no split.
        if (start && *start < n) plan.splitIndex = start;
    }

    const std::int64_t anchor = plan.splitIndex ? timestamps[static_cast<std::size_t>(*plan.splitIndex)] : largest;
    // Converts the anchor to window frames: anchor 212, offset 150 and margin 5 give 57. An anchor
    // before the window gives 0.
    plan.emissionStart = static_cast<int>(std::max<std::int64_t>(0, anchor - context.windowFrameOffset - kEmissionMargin));
    return plan;
}

// Takes the window by value, trims it in place and moves what is left into the result. The plan
// must come from the same context, as its split index is used on the previous tokens and
// timestamps without another check.
SeamMergeResult mergeSeam(const SeamContext& context, const SeamPlan& plan, SeamWindow window,
                          const AppLogger& logger) {
    SeamMergeResult result;
    const auto n = static_cast<std::int64_t>(context.previousTokens.size());
    const bool timed = context.previousTimestamps && context.previousTimestamps->has_value();
    std::span<const int> contextTokens = context.previousTokens;
    std::optional<std::span<const int>> contextTimestamps;
    if (timed) contextTimestamps = std::span<const int>(**context.previousTimestamps);

    bool characterDuplicates = false;
    if (plan.splitIndex && timed && context.vocabulary) {
        const std::int64_t split = *plan.splitIndex;
        const std::vector<int>& previousTimestamps = **context.previousTimestamps;
        if (context.japanese) {
            characterDuplicates = true;
            const std::vector<std::int64_t> frames = recordingFrames(window.timestamps, context.windowFrameOffset);
            if (!previousTimestamps.empty() && !frames.empty()) {
                const std::int64_t previousEnd = *std::max_element(previousTimestamps.begin(), previousTimestamps.end());
                const std::int64_t currentEnd = *std::max_element(frames.begin(), frames.end());
                // If the window starts after the previous end, nothing overlaps in time and both
                // sides stay whole.
                if (previousEnd >= frames.front()) {
                    // With the previous end at 200, a window ending at 205 adds too little to
                    // replace the tail, so its tokens up to 200 go. One ending at 206 replaces the
                    // previous tokens from the split on.
                    if (currentEnd <= previousEnd + kNearTolerance) {
                        std::int64_t repeated = 0;
                        while (repeated < static_cast<std::int64_t>(frames.size()) &&
                               frames[static_cast<std::size_t>(repeated)] <= previousEnd) {
                            ++repeated;
                        }
                        if (repeated > 0) {
                            dropLeading(window, repeated);
                            logSeam(logger, 0, repeated);
                        }
                    } else {
                        // The window reaches well past the previous end: its version of the tail wins.
                        result.droppedPreviousCount = static_cast<std::int64_t>(previousTimestamps.size()) - split;
                        // The overlap search must not see the dropped tail, or it would also
                        // remove the window's replacement for it.
                        contextTokens = context.previousTokens.first(static_cast<std::size_t>(split));
                        contextTimestamps = std::span<const int>(previousTimestamps).first(static_cast<std::size_t>(split));
                        logSeam(logger, result.droppedPreviousCount, 0);
                    }
                }
            }
        } else {
            const std::vector<std::string> previousPieces = piecesOf(context.previousTokens, *context.vocabulary);
            // Replay: the window re-emitted the tokens between the last word start and the split.
            const std::int64_t wordStart = lastWordStartIndex(previousPieces).value_or(split);
            // Above zero only when stable tokens pushed the split past the last word start: word
            // start 7 and split 10 give 3 tokens.
            const std::int64_t replay = split - wordStart;
            std::vector<std::int64_t> frames = recordingFrames(window.timestamps, context.windowFrameOffset);
            if (wordStart < split && static_cast<std::int64_t>(previousTimestamps.size()) == n &&
                frames.size() == window.tokens.size() && static_cast<std::int64_t>(frames.size()) >= replay) {
                bool replayed = true;
                for (std::int64_t t = 0; t < replay && replayed; ++t) {
                    const auto p = static_cast<std::size_t>(wordStart + t);
                    replayed = window.tokens[static_cast<std::size_t>(t)] == context.previousTokens[p] &&
                               std::llabs(frames[static_cast<std::size_t>(t)] - previousTimestamps[p]) <=
                                   kReplayTolerance;
                }
                // Dropped only if the whole stretch repeats in order; one differing id or a shift
                // of more than 10 frames keeps the window intact.
                if (replayed) dropLeading(window, replay);
            }

            // Rebuilt because the drop above may have shortened the window, and resolveWordSeam
            // rejects arrays of unequal length.
            frames = recordingFrames(window.timestamps, context.windowFrameOffset);
            const auto [dropped, leading] = resolveWordSeam(
                widened(context.previousTokens), widened(previousTimestamps), split, widened(window.tokens), frames,
                piecesOf(window.tokens, *context.vocabulary), previousPieces,
                piecesOf(window.suppressedTokens, *context.vocabulary),
                recordingFrames(window.suppressedTimestamps, context.windowFrameOffset), context.stableTokenCount,
                kNearTolerance, kMatchTolerance);
            if (leading > 0) dropLeading(window, leading);
            result.droppedPreviousCount = dropped;
            // Even if the tail is kept, the context ends at the split, since resolveWordSeam has
            // already compared the tail with the window. With n 20 and split 18, dropping 0 keeps
            // 18 tokens here and dropping 5 keeps 15.
            const auto kept = static_cast<std::size_t>(std::max<std::int64_t>(0, std::min(n - dropped, split)));
            contextTokens = context.previousTokens.first(kept);
            contextTimestamps = std::span<const int>(previousTimestamps).first(kept);
            if (dropped > 0 || leading > 0) logSeam(logger, dropped, leading);
        }
    }

    // Runs last, on the trimmed window and context, and also covers seams without a split or
    // timestamps.
    const std::int64_t overlap =
        tokenOverlapDrop(context, contextTokens, contextTimestamps, window, characterDuplicates, logger);
    if (overlap > 0) dropLeading(window, overlap);

    result.tokens = std::move(window.tokens);
    result.timestamps = std::move(window.timestamps);
    result.confidences = std::move(window.confidences);
    return result;
}

}  // namespace ombrisonic::detail
