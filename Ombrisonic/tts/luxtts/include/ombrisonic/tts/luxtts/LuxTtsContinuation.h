#pragma once
// Span planning and pause repair of long LuxTTS texts: token budgets, balanced
// spans cut after break tokens, the pauses the text accounts for, speech runs
// of a pass and the crossfaded join. Pure functions, thread-safe.

#include <cstdint>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrisonic::LuxTtsContinuation {

struct SpeechRuns {
    // Analysis-window ranges [start, end) holding speech, increasing, disjoint.
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    std::int64_t windowSize = 1;  // samples per window

    // Gaps of at least 0.08 s between consecutive runs.
    std::int64_t pauseCount(std::int64_t sampleRate) const;
};

using TokenSet = std::set<std::int64_t>;

// The most text tokens one span may hold (at least 1): 255 less the prompt
// tokens, at most 102, and with a frame estimate, no more than fit in 468 frames.
std::int64_t spanTokenBudget(std::int64_t promptFrames, std::int64_t promptTokenCount, double speed);

// Spans of at most maxSpanTokens (> 0), balanced, each cut near its ideal
// place just after a break token when one is close.
std::vector<std::vector<std::int64_t>> balancedSpans(std::span<const std::int64_t> tokens,
                                                     std::int64_t maxSpanTokens, const TokenSet& breakTokens);

// Pause tokens of the span once trailing break tokens are dropped.
std::int64_t allowedPauses(std::span<const std::int64_t> span, const TokenSet& pauseTokens,
                           const TokenSet& breakTokens);

// The last token that is not a plain break token (the space) is a pause token.
bool endsWithPause(std::span<const std::int64_t> span, const TokenSet& pauseTokens, const TokenSet& breakTokens);

// Relative positions in [0, 1) of "..." (once), the ellipsis, quotation marks,
// brackets and guillemets, over the text's grapheme clusters.
std::vector<double> pauseMarkPositions(std::string_view text);

// One extra pause per position, given to the span holding that share of the tokens.
std::vector<std::int64_t> distributePauseAllowance(std::span<const std::int64_t> spanTokenCounts,
                                                   std::span<const double> positions);

// Runs of 10 ms windows above the pass's peak power less 45 dB, at least 50 ms long.
SpeechRuns speechRuns(std::span<const float> samples, std::int64_t sampleRate);

// Exactly max(frames, 0) * 256 samples: the tail cut or zeros appended.
void fitToFrames(std::vector<float>& samples, std::int64_t frames);

// Appends slice to into, its first min(|into|, crossfadeSamples, |slice|)
// samples faded linearly over into's tail.
void appendCrossfaded(std::span<const float> slice, std::vector<float>& into, std::int64_t crossfadeSamples);

}  // namespace ombrisonic::LuxTtsContinuation
