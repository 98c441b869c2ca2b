/*
 * Plans how a long text is spoken as several spans and how their audio is joined, as plain
 * functions that keep no state. On the token side, spanTokenBudget gives a size limit,
 * balancedSpans cuts the ids to such a limit, and distributePauseAllowance spreads the marks found
 * by pauseMarkPositions over spans of given sizes. On the audio side, speechRuns reduces samples
 * to runs of loud windows and SpeechRuns::pauseCount counts the long gaps between them.
 * fitToFrames and appendCrossfaded then size and join sample buffers in place.
 */
#include "ombrisonic/tts/luxtts/LuxTtsContinuation.h"

#include "ombrisonic/tts/frontend/Graphemes.h"
#include "ombrisonic/tts/luxtts/LuxTtsConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ombrisonic::LuxTtsContinuation {
namespace C = LuxTtsConstants;

// Runs are half-open window ranges, so the gap is the next start minus the previous end. Silence
// before the first run and after the last is not counted. sampleRate must be the rate given to
// speechRuns, because windowSize was derived from it.
std::int64_t SpeechRuns::pauseCount(std::int64_t sampleRate) const {
    if (runs.size() < 2) return 0;
    // Rounded up to whole windows and kept at one or more, so that runs which touch are not
    // counted as a pause.
    const auto minimumGap = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::ceil(static_cast<double>(sampleRate) * C::pauseMinimumSeconds /
                                               static_cast<double>(windowSize))));
    std::int64_t count = 0;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        if (runs[i].first - runs[i - 1].second >= minimumGap) ++count;
    }
    return count;
}

// The token limit also shrinks with the prompt's pace: 300 prompt frames over 100 tokens are 3
// frames per token, so at speed 1 a third of the frame budget is the most tokens that fit, and at
// speed 0.5 a sixth. Without a usable prompt or speed only the fixed limits apply. The result is
// at least 1.
std::int64_t spanTokenBudget(std::int64_t promptFrames, std::int64_t promptTokenCount, double speed) {
    std::int64_t budget = std::min(C::maxTokens - 1 - promptTokenCount, C::continuationSpanTokens);
    if (promptFrames > 0 && promptTokenCount > 0 && speed > 0.0) {
        const double framesPerToken = static_cast<double>(promptFrames) / static_cast<double>(promptTokenCount);
        const double fit = std::floor(speed * static_cast<double>(C::continuationSpanFrameBudget) / framesPerToken);
        budget = std::min(budget, static_cast<std::int64_t>(fit));
    }
    return std::max<std::int64_t>(budget, 1);
}

// Cuts the ids into the fewest spans of at most maxSpanTokens, near equal in length and preferably
// ending on a break token. Joined in order the spans give back the input; none is empty, and empty
// input gives no spans. With 10 tokens, a limit of 4 and no break tokens, the cuts fall at 3 and
// 7, giving 3, 4 and 3.
std::vector<std::vector<std::int64_t>> balancedSpans(std::span<const std::int64_t> tokens, std::int64_t maxSpanTokens,
                                                     const TokenSet& breakTokens) {
    const auto n = static_cast<std::int64_t>(tokens.size());
    const std::int64_t a = std::max<std::int64_t>(maxSpanTokens, 1);
    std::vector<std::vector<std::int64_t>> spans;
    if (n == 0) return spans;
    const auto piece = [&](std::int64_t from, std::int64_t to) {
        return std::vector<std::int64_t>(tokens.begin() + from, tokens.begin() + to);
    };
    if (a >= n) {
        spans.push_back(piece(0, n));
        return spans;
    }
    const std::int64_t k = (n + a - 1) / a;
    std::int64_t c = 0;
    for (std::int64_t i = 0; i <= k - 2; ++i) {
        const std::int64_t r = k - i;
        const std::int64_t ideal = c + static_cast<std::int64_t>(std::round(static_cast<double>(n - c) / static_cast<double>(r)));
        // The cut may not come so early that the r - 1 spans left could not hold the rest, nor so
        // late that one of them would be empty. With 10 tokens and a limit of 4, the first cut
        // must lie between 2 and 4.
        const std::int64_t lower = std::max(c + 1, n - (r - 1) * a);
        const std::int64_t upper = std::min(c + a, n - (r - 1));
        // A break token is looked for up to a quarter of the limit to either side of the ideal
        // cut, and at least one token away.
        const std::int64_t w = std::max<std::int64_t>(a, 4) / 4;
        std::int64_t best = -1;
        for (std::int64_t j = std::max(lower, ideal - w); j <= std::min(ideal + w, upper); ++j) {
            if (j < 1 || breakTokens.count(tokens[static_cast<std::size_t>(j - 1)]) == 0) continue;
            // The strict comparison keeps the earlier cut when two are equally near. The break
            // token sits at j - 1, so it closes its span and does not open the next.
            if (best < 0 || std::llabs(j - ideal) < std::llabs(best - ideal)) best = j;
        }
        const std::int64_t cut = best >= 0 ? best : std::min(upper, std::max(ideal, lower));
        spans.push_back(piece(c, cut));
        c = cut;
    }
    spans.push_back(piece(c, n));
    return spans;
}

std::int64_t allowedPauses(std::span<const std::int64_t> span, const TokenSet& pauseTokens,
                           const TokenSet& breakTokens) {
    // Break tokens at the end are left out of the count, so a pause token there that is also a
    // break token adds nothing; only pauses inside the span are allowed for.
    std::size_t end = span.size();
    while (end > 0 && breakTokens.count(span[end - 1]) != 0) --end;
    return std::count_if(span.begin(), span.begin() + static_cast<std::ptrdiff_t>(end),
                         [&](std::int64_t id) { return pauseTokens.count(id) != 0; });
}

// Scans back over break tokens that are not pauses; the first other token decides. A token in both
// sets counts as a pause, and a span that is empty or holds only plain break tokens gives false.
bool endsWithPause(std::span<const std::int64_t> span, const TokenSet& pauseTokens, const TokenSet& breakTokens) {
    for (auto it = span.rbegin(); it != span.rend(); ++it) {
        const bool pause = pauseTokens.count(*it) != 0;
        if (!pause && breakTokens.count(*it) != 0) continue;
        return pause;
    }
    return false;
}

// Each mark's place is its grapheme index over the grapheme count, so it lies in [0, 1) and can be
// carried over to token counts. Three full stops are one mark at the first of them: "a...b" gives
// 0.2. A lone or double full stop gives none.
std::vector<double> pauseMarkPositions(std::string_view text) {
    const std::vector<std::string> characters = graphemeClusters(text);
    const auto n = static_cast<std::int64_t>(characters.size());
    std::vector<double> positions;
    static constexpr std::string_view kMarks[] = {"\u2026", "\"", "(", ")", "[", "]", "\u00AB", "\u00BB"};
    std::int64_t i = 0;
    while (i < n) {
        const std::string& c = characters[static_cast<std::size_t>(i)];
        if (c == "." && i + 2 < n && characters[static_cast<std::size_t>(i + 1)] == "." &&
            characters[static_cast<std::size_t>(i + 2)] == ".") {
            positions.push_back(static_cast<double>(i) / static_cast<double>(n));
            i += 3;
            continue;
        }
        if (std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks)) {
            positions.push_back(static_cast<double>(i) / static_cast<double>(n));
        }
        ++i;
    }
    return positions;
}

std::vector<std::int64_t> distributePauseAllowance(std::span<const std::int64_t> spanTokenCounts,
                                                   std::span<const double> positions) {
    std::vector<std::int64_t> allowance(spanTokenCounts.size(), 0);
    std::int64_t total = 0;
    for (const std::int64_t count : spanTokenCounts) total += count;
    if (total <= 0 || allowance.empty()) return allowance;
    for (const double position : positions) {
        // The fraction becomes a token index, and the first span whose running total passes it
        // gets the pause. With spans of 3, 4 and 3 tokens, 0.25 gives index 2 and the first span,
        // 0.5 gives index 5 and the second. A position of 1 passes no total and stays with the
        // last span.
        const auto e = static_cast<std::int64_t>(position * static_cast<double>(total));
        std::size_t span = allowance.size() - 1;
        std::int64_t running = 0;
        for (std::size_t k = 0; k < spanTokenCounts.size(); ++k) {
            running += spanTokenCounts[k];
            if (running > e) {
                span = k;
                break;
            }
        }
        ++allowance[span];
    }
    return allowance;
}

SpeechRuns speechRuns(std::span<const float> samples, std::int64_t sampleRate) {
    SpeechRuns result;
    if (sampleRate <= 0 || samples.empty()) return result;
    // Windows of 10 ms, 480 samples at 48 kHz. Samples after the last whole window still count
    // towards the peak but belong to no run.
    result.windowSize = std::max<std::int64_t>(sampleRate / 100, 1);
    const std::int64_t window = result.windowSize;
    const auto windows = static_cast<std::int64_t>(samples.size()) / window;
    if (windows == 0) return result;
    float peak = 0.0F;
    for (const float sample : samples) peak = std::max(peak, std::fabs(sample));
    // Silent audio has no level to measure against, so it returns without runs.
    if (!(peak > 0.0F)) return result;
    // The threshold is a mean square relative to the squared peak, hence the division by 10 and
    // not 20. Scaling the whole signal therefore leaves the runs as they are, rounding aside.
    const float threshold = peak * peak * std::pow(10.0F, C::pauseFloorDb / 10.0F);
    // Bursts under 50 ms are dropped, which is 5 windows at 48 kHz.
    const auto minimumRun = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::ceil(static_cast<double>(sampleRate) * 0.05 / static_cast<double>(window))));
    std::int64_t start = -1;
    // One step past the last window, always taken as silence, closes a run that reaches the end.
    for (std::int64_t i = 0; i <= windows; ++i) {
        bool speech = false;
        if (i < windows) {
            float sum = 0.0F;
            const float* data = samples.data() + i * window;
            for (std::int64_t j = 0; j < window; ++j) sum += data[j] * data[j];
            speech = sum / static_cast<float>(window) > threshold;
        }
        if (speech && start < 0) {
            start = i;
        } else if (!speech && start >= 0) {
            if (i - start >= minimumRun) result.runs.emplace_back(start, i);
            start = -1;
        }
    }
    return result;
}

// Cuts the end or adds zeros until the length is exactly frames times hopLength; a negative count
// empties the buffer.
void fitToFrames(std::vector<float>& samples, std::int64_t frames) {
    samples.resize(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0) * C::hopLength), 0.0F);
}

// The overlap replaces the tail of into, so the length grows by the slice less the overlap: 1000
// samples plus a slice of 800 with 200 crossfaded give 1600. The overlap is limited by both
// lengths, and zero or less just appends. The slice must not view into itself, whose storage the
// insert may move.
void appendCrossfaded(std::span<const float> slice, std::vector<float>& into, std::int64_t crossfadeSamples) {
    if (into.empty()) {
        into.assign(slice.begin(), slice.end());
        return;
    }
    if (slice.empty()) return;
    const auto count = static_cast<std::int64_t>(into.size());
    const std::int64_t n =
        std::max<std::int64_t>(0, std::min({count, crossfadeSamples, static_cast<std::int64_t>(slice.size())}));
    // A single shared sample is averaged, since the ramp below would divide by n - 1 = 0.
    if (n == 1) {
        into.back() = (into.back() + slice[0]) * 0.5F;
    } else if (n >= 2) {
        for (std::int64_t i = 0; i < n; ++i) {
            // A linear ramp: the first shared sample is wholly the old audio, the last wholly the
            // new.
            const float t = static_cast<float>(i) / static_cast<float>(n - 1);
            float& target = into[static_cast<std::size_t>(count - n + i)];
            target = t * slice[static_cast<std::size_t>(i)] + (1.0F - t) * target;
        }
    }
    into.insert(into.end(), slice.begin() + n, slice.end());
}

}  // namespace ombrisonic::LuxTtsContinuation
