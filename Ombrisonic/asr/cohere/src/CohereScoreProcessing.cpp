/*
 * Adjusts a vector of token scores in place, using a history of token ids, and picks the best
 * entry. applyRepetitionPenalty weakens past ids, and applyNoRepeatNgram bans ids that would
 * complete a repeated run. The functions share no state, and history ids outside the score vector
 * are ignored.
 */
#include "ombrisonic/asr/cohere/CohereScoreProcessing.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace ombrisonic::CohereScoreProcessing {
namespace {

bool cohereIndexes(const std::vector<float>& scores, int64_t id) {
    return id >= 0 && static_cast<uint64_t>(id) < scores.size();
}

}  // namespace

void applyRepetitionPenalty(std::vector<float>& scores, const std::vector<int64_t>& history, float penalty) {
    if (penalty == 1.0f || history.empty()) return;
    std::unordered_set<int64_t> seen;
    for (const int64_t id : history) {
        if (!cohereIndexes(scores, id) || !seen.insert(id).second) continue;
        float& score = scores[static_cast<size_t>(id)];
        // The sign picks the operation so that a penalty above 1 lowers both kinds of score: with
        // 2, 4 becomes 2 and -4 becomes -8.
        score = score >= 0.0f ? score / penalty : score * penalty;
    }
}

void applyNoRepeatNgram(std::vector<float>& scores, const std::vector<int64_t>& history, int64_t n) {
    if (n < 1 || static_cast<int64_t>(history.size()) < n - 1) return;
    const auto ban = [&](int64_t id) {
        if (cohereIndexes(scores, id)) scores[static_cast<size_t>(id)] = bannedScore;
    };
    if (n == 1) {
        for (const int64_t id : history) ban(id);
        return;
    }
    const auto count = static_cast<int64_t>(history.size());
    const auto width = static_cast<size_t>(n - 1);
    const auto suffix = history.end() - static_cast<std::ptrdiff_t>(width);
    // With n = 3 and history 1 2 3 1 2, the suffix 1 2 matches at t = 0 and bans 3; the loop bound
    // keeps the suffix from matching itself.
    for (int64_t t = 0; t + n <= count; ++t) {
        const auto start = history.begin() + static_cast<std::ptrdiff_t>(t);
        if (std::equal(start, start + static_cast<std::ptrdiff_t>(width), suffix))
            ban(history[static_cast<size_t>(t + n - 1)]);
    }
}

// Ties go to the lowest index, and an empty span gives 0.
int64_t argmax(std::span<const float> scores) {
    int64_t best = 0;
    for (size_t i = 1; i < scores.size(); ++i)
        if (scores[i] > scores[static_cast<size_t>(best)]) best = static_cast<int64_t>(i);
    return best;
}

// A prompt of 10 and a budget of 5 give 14, capped by the cache length.
int64_t maxSteps(int64_t cacheLength, int64_t promptCount, int64_t maxNewTokens) {
    // Saturate: a huge budget must not wrap past the cache length.
    const int64_t wanted = maxNewTokens > std::numeric_limits<int64_t>::max() - promptCount
                               ? std::numeric_limits<int64_t>::max()
                               : promptCount + maxNewTokens - 1;
    return std::max<int64_t>(0, std::min(cacheLength, wanted));
}

}  // namespace ombrisonic::CohereScoreProcessing
