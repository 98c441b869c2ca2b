#pragma once
// Greedy next-token choice of the decoder loop: repetition penalty, no-repeat
// n-gram ban and a first-maximum argmax. Pure functions.

#include <cstdint>
#include <span>
#include <vector>

namespace ombrisonic::CohereScoreProcessing {

inline constexpr float bannedScore = -1e9f;

// Each distinct history id that indexes the scores once: a score >= 0 is
// divided by the penalty, any other (negative or NaN) multiplied.
void applyRepetitionPenalty(std::vector<float>& scores, const std::vector<int64_t>& history, float penalty);
// Bans every id that would repeat an n-gram of the history (the suffix of
// n - 1 ids includes the token just fed); n = 1 bans every id fed so far.
void applyNoRepeatNgram(std::vector<float>& scores, const std::vector<int64_t>& history, int64_t n);
// Index of the largest score, the first on ties; 0 for no scores.
int64_t argmax(std::span<const float> scores);
// Decoder calls one window may make: max(0, min(cacheLength, promptCount + maxNewTokens - 1)).
int64_t maxSteps(int64_t cacheLength, int64_t promptCount, int64_t maxNewTokens);

}  // namespace ombrisonic::CohereScoreProcessing
