/*
 * Chooses which frames of a recording go into a fixed-size speaker cache and copies their rows
 * there. Scores are one frame-major array, with frame f of speaker s at f × S + s, and minus
 * infinity marks an entry as not to be picked. disableLowScores and boostTopKScores change that
 * array in place, and disabling has to come first, because boosting ranks only what is still
 * enabled. topKIndices then turns the scores into a list of frame positions, from which
 * gatherCache builds the cache.
 */
#include "ombrisonic/diarization/sortformer/SpeakerCacheScoring.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace ombrisonic::SpeakerCacheScoring {

namespace {
constexpr float kCacheScoreInfinity = std::numeric_limits<float>::infinity();
}  // namespace

// Counts first and disables second, so a score dropped for one frame cannot change the count for
// another. With minPositiveCount 2, active scores 0.3, 0.1 and -0.2 lose the -0.2, while 0.3 and
// -0.2 are both kept.
void disableLowScores(std::span<const float> preds, std::vector<float>& scores, std::int64_t frames,
                      std::int64_t speakers, std::int64_t minPositiveCount) {
    const std::int64_t S = speakers;
    std::vector<std::int64_t> positive(static_cast<std::size_t>(S), 0);
    for (std::int64_t f = 0; f < frames; ++f) {
        for (std::int64_t s = 0; s < S; ++s) {
            const auto i = static_cast<std::size_t>(f * S + s);
            if (preds[i] > 0.5F && scores[i] > 0.0F) ++positive[static_cast<std::size_t>(s)];
        }
    }
    for (std::int64_t f = 0; f < frames; ++f) {
        for (std::int64_t s = 0; s < S; ++s) {
            const auto i = static_cast<std::size_t>(f * S + s);
            // Exactly 0.5 counts as not speaking, whatever the score.
            if (preds[i] <= 0.5F) {
                scores[i] = -kCacheScoreInfinity;
            } else if (scores[i] <= 0.0F && positive[static_cast<std::size_t>(s)] >= minPositiveCount) {
                scores[i] = -kCacheScoreInfinity;
            }
        }
    }
}

// Ranks each speaker's frames on their own. k must not be negative, as it becomes an iterator
// offset; a k above the number of enabled frames boosts them all.
void boostTopKScores(std::vector<float>& scores, std::int64_t frames, std::int64_t speakers, std::int64_t k,
                     float boost) {
    const std::int64_t S = speakers;
    std::vector<std::int64_t> candidates;
    for (std::int64_t s = 0; s < S; ++s) {
        candidates.clear();
        for (std::int64_t f = 0; f < frames; ++f) {
            if (scores[static_cast<std::size_t>(f * S + s)] > -kCacheScoreInfinity) candidates.push_back(f);
        }
        const auto take = static_cast<std::ptrdiff_t>(std::min<std::int64_t>(k, static_cast<std::int64_t>(candidates.size())));
        std::partial_sort(candidates.begin(), candidates.begin() + take, candidates.end(),
                          [&](std::int64_t a, std::int64_t b) {
                              const float sa = scores[static_cast<std::size_t>(a * S + s)];
                              const float sb = scores[static_cast<std::size_t>(b * S + s)];
                              // On equal scores the earlier frame wins, which makes the choice
                              // independent of the sort's own order.
                              return sa > sb || (sa == sb && a < b);
                          });
        for (std::ptrdiff_t i = 0; i < take; ++i) scores[static_cast<std::size_t>(candidates[static_cast<std::size_t>(i)] * S + s)] += boost;
    }
}

// Ranks speaker and frame pairs together, so one frame can be picked once per speaker. The result
// has exactly capacity entries, ordered by speaker and then by frame. maxIndex must be at least N
// × S, or placeholders would mix with real indices.
std::vector<std::optional<std::int64_t>> topKIndices(const std::vector<float>& scores, std::int64_t frames,
                                                     std::int64_t speakers, std::int64_t capacity,
                                                     std::int64_t validFrames, std::int64_t maxIndex) {
    const std::int64_t S = speakers;
    const std::int64_t N = frames;
    // Speaker-major flat indices s × N + f.
    std::vector<std::int64_t> flat(static_cast<std::size_t>(N * S));
    std::iota(flat.begin(), flat.end(), 0);
    // With N = 10 and S = 2, index 13 is frame 3 of speaker 1, stored at 3 × 2 + 1 = 7.
    const auto scoreOf = [&](std::int64_t index) { return scores[static_cast<std::size_t>((index % N) * S + index / N)]; };
    const auto take = static_cast<std::ptrdiff_t>(std::min(N * S, capacity));
    std::partial_sort(flat.begin(), flat.begin() + take, flat.end(), [&](std::int64_t a, std::int64_t b) {
        const float sa = scoreOf(a);
        const float sb = scoreOf(b);
        return sa > sb || (sa == sb && a < b);
    });
    std::vector<std::int64_t> chosen(static_cast<std::size_t>(capacity), maxIndex);
    for (std::ptrdiff_t i = 0; i < take; ++i) {
        const auto index = flat[static_cast<std::size_t>(i)];
        chosen[static_cast<std::size_t>(i)] = scoreOf(index) == -kCacheScoreInfinity ? maxIndex : index;
    }
    std::sort(chosen.begin(), chosen.end());
    std::vector<std::optional<std::int64_t>> positions;
    positions.reserve(chosen.size());
    for (const auto index : chosen) {
        // Testing for maxIndex first also avoids a division by zero when there are no frames.
        if (index == maxIndex || index % N >= validFrames) {
            positions.emplace_back(std::nullopt);
        } else {
            positions.emplace_back(index % N);
        }
    }
    return positions;
}

// The positions must lie inside both spans, and silence should hold dims values to keep the rows
// aligned. An empty position becomes the silence embedding with zero predictions.
GatheredSpeakerCache gatherCache(const std::vector<std::optional<std::int64_t>>& positions,
                                 std::span<const float> embeddings, std::span<const float> predictions,
                                 std::span<const float> silence, std::int64_t dims, std::int64_t speakers,
                                 std::size_t embeddingCapacity) {
    GatheredSpeakerCache cache;
    cache.embeddings.reserve(embeddingCapacity);
    cache.predictions.reserve(positions.size() * static_cast<std::size_t>(speakers));
    for (const auto& position : positions) {
        if (!position) {
            cache.embeddings.insert(cache.embeddings.end(), silence.begin(), silence.end());
            cache.predictions.insert(cache.predictions.end(), static_cast<std::size_t>(speakers), 0.0F);
        } else {
            const auto f = *position;
            cache.embeddings.insert(cache.embeddings.end(), embeddings.begin() + f * dims,
                                    embeddings.begin() + (f + 1) * dims);
            cache.predictions.insert(cache.predictions.end(), predictions.begin() + f * speakers,
                                     predictions.begin() + (f + 1) * speakers);
        }
    }
    return cache;
}

}  // namespace ombrisonic::SpeakerCacheScoring
