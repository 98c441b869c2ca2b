/*
 * Finds where a keyword occurs in CTC log probabilities with a dynamic programming alignment that
 * may begin at any frame. expandedSymbols interleaves the tokens with blanks, keywordScores runs
 * them over the frames and records the best complete alignment after each one, and detectKeyword
 * normalises those scores by length, picks local peaks at or above the threshold and can merge
 * overlapping ones. The arrays in KeywordScores share an index t that means t frames consumed, so
 * they hold one entry more than there are frames.
 */
#include "ombrisonic/vocabulary/CtcDPAlgorithm.h"

#include "ombrisonic/vocabulary/ContextBiasingConstants.h"

#include <algorithm>
#include <limits>

namespace ombrisonic::CtcDPAlgorithm {

namespace {

// Stands for unreachable. It is finite, so adding an ordinary log probability rounds back to the
// same value, while adding two of them overflows to minus infinity.
constexpr float mostNegative = -std::numeric_limits<float>::max();

struct DPState {
    float score = mostNegative;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// An id outside the frame makes a token impossible but costs a blank nothing; a wildcard matches
// any frame at score 0.
float emissionScore(const ExpandedSymbol& symbol, const std::vector<float>& frame, std::int64_t blankId) {
    const auto width = static_cast<std::int64_t>(frame.size());
    if (const auto* token = std::get_if<TokenSymbol>(&symbol))
        return token->id >= 0 && token->id < width ? frame[static_cast<std::size_t>(token->id)] : mostNegative;
    if (std::holds_alternative<BlankSymbol>(symbol))
        return blankId >= 0 && blankId < width ? frame[static_cast<std::size_t>(blankId)] : 0.0f;
    return 0.0f;
}

// Decides whether the blank between two symbols may be skipped. Equal tokens may not skip it,
// since CTC merges repeats that have no blank between them: in 5, 5 the second 5 must pass through
// the blank, in 5, 7 the 7 can follow at once. Refusing a blank as target stops a token itself
// from being skipped.
bool skipAllowed(const ExpandedSymbol& into, const ExpandedSymbol& from) {
    if (std::holds_alternative<BlankSymbol>(into)) return false;
    if (std::holds_alternative<WildcardSymbol>(into)) return !std::holds_alternative<WildcardSymbol>(from);
    return into != from;
}

}  // namespace

// Tokens 5, 7 give blank, 5, blank, 7, blank: 2n + 1 symbols with the blanks at even indices. The
// step from m - 2 in keywordScores relies on this.
std::vector<ExpandedSymbol> expandedSymbols(const std::vector<std::int64_t>& keywordTokens) {
    std::vector<ExpandedSymbol> symbols{BlankSymbol{}};
    for (const auto id : keywordTokens) {
        if (id == ContextBiasingConstants::wildcardTokenId)
            symbols.emplace_back(WildcardSymbol{});
        else
            symbols.emplace_back(TokenSymbol{id});
        symbols.emplace_back(BlankSymbol{});
    }
    return symbols;
}

std::int64_t scoredTokenCount(const std::vector<std::int64_t>& keywordTokens) {
    return std::count_if(keywordTokens.begin(), keywordTokens.end(),
                         [](std::int64_t id) { return id != ContextBiasingConstants::wildcardTokenId; });
}

KeywordScores keywordScores(const CtcLogProbs& logProbs, const std::vector<std::int64_t>& keywordTokens,
                            std::int64_t blankId) {
    const auto frames = logProbs.size();
    if (keywordTokens.empty())
        return {std::vector<float>(frames + 1, 0), std::vector<std::int64_t>(frames + 1, 0),
                std::vector<std::int64_t>(frames + 1, 0)};
    KeywordScores out{std::vector<float>(frames + 1, mostNegative), std::vector<std::int64_t>(frames + 1, 0),
                      std::vector<std::int64_t>(frames + 1, 0)};
    const auto symbols = expandedSymbols(keywordTokens);
    const auto count = symbols.size();
    std::vector<DPState> previous(count), current(count);
    previous[0].score = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        const auto& frame = logProbs[f];
        const auto frameIndex = static_cast<std::int64_t>(f);
        // State 0 costs nothing at every frame, so a keyword can start anywhere without paying for
        // the audio before it.
        current[0] = {0, 0, 0};
        for (std::size_t m = 1; m < count; ++m) {
            const DPState& stay = previous[m];
            const DPState& advance = previous[m - 1];
            const DPState* skip = m >= 2 && skipAllowed(symbols[m], symbols[m - 2]) ? &previous[m - 2] : nullptr;
            const float skipScore = skip ? skip->score : mostNegative;
            const DPState* chosen;
            if (advance.score > stay.score)
                chosen = skipScore > advance.score ? skip : &advance;
            else
                chosen = skipScore > stay.score ? skip : &stay;
            // Resets a state that has no reachable source, instead of letting mostNegative add up
            // to minus infinity.
            if (chosen->score <= mostNegative / 2) {
                current[m] = {};
                continue;
            }
            const bool emits = !std::holds_alternative<BlankSymbol>(symbols[m]);
            current[m].score = emissionScore(symbols[m], frame, blankId) + chosen->score;
            current[m].start = m == 1 && chosen == &advance ? frameIndex : chosen->start;
            // The end is exclusive and moves only on tokens and wildcards. With one token scoring
            // -0.1 in frame 0 the span is 0 to 1; a blank of -0.2 in frame 1 brings the sum to
            // -0.3 but leaves the end at 1.
            current[m].end = emits ? frameIndex + 1 : chosen->end;
        }
        // A keyword may finish on its last token or on the blank after it.
        const DPState& last = current[count - 2].score >= current[count - 1].score ? current[count - 2] : current[count - 1];
        out.scores[f + 1] = last.score;
        out.starts[f + 1] = last.start;
        out.ends[f + 1] = last.end;
        std::swap(previous, current);
    }
    return out;
}

std::vector<Detection> detectKeyword(const CtcLogProbs& logProbs, const std::vector<std::int64_t>& keywordTokens,
                                     bool mergeOverlaps, std::int64_t blankId, float threshold) {
    const auto tokens = keywordTokens.size();
    const auto frames = logProbs.size();
    if (tokens == 0 || frames == 0 || frames < tokens) return {};
    auto scored = keywordScores(logProbs, keywordTokens, blankId);
    // A keyword made only of wildcards has no scored tokens, so the divisor is held at 1.
    const auto length = static_cast<float>(std::max<std::int64_t>(scoredTokenCount(keywordTokens), 1));
    if (length != 1)
        for (auto& score : scored.scores) score /= length;
    // Reading past the last frame gives mostNegative, which lets a peak sit on the final frame.
    const auto z = [&](std::size_t t) { return t <= frames ? scored.scores[t] : mostNegative; };
    const auto detectionAt = [&](std::size_t t) {
        return Detection{scored.scores[t], scored.starts[t], scored.ends[t]};
    };

    std::vector<Detection> detections;
    for (std::size_t t = tokens; t <= frames; ++t) {
        // A plateau is reported once, at its last index: of -3, -1, -1, -2 only the second -1
        // passes both tests.
        const bool rises = t == tokens ? z(t) >= mostNegative : z(t) >= z(t - 1);
        if (rises && z(t) > z(t + 1) && z(t) >= threshold) detections.push_back(detectionAt(t));
    }
    if (detections.empty()) {
        std::optional<std::size_t> best;
        for (std::size_t t = tokens; t <= frames; ++t) {
            if (z(t) > mostNegative && (!best || z(t) > z(*best))) best = t;
        }
        if (best && z(*best) >= threshold) detections.push_back(detectionAt(*best));
    }
    if (!mergeOverlaps) return detections;

    std::stable_sort(detections.begin(), detections.end(),
                     [](const Detection& a, const Detection& b) { return a.startFrame < b.startFrame; });
    std::vector<Detection> merged;
    for (const auto& detection : detections) {
        // Touching spans merge too. The better score decides the start, while the end only grows:
        // 10 to 20 at -1.0 and 15 to 25 at -0.5 become 15 to 25 at -0.5.
        if (!merged.empty() && merged.back().endFrame >= detection.startFrame) {
            auto& kept = merged.back();
            if (detection.score > kept.score) kept.startFrame = detection.startFrame;
            kept.score = std::max(kept.score, detection.score);
            kept.endFrame = std::max(kept.endFrame, detection.endFrame);
        } else {
            merged.push_back(detection);
        }
    }
    return merged;
}

}  // namespace ombrisonic::CtcDPAlgorithm
