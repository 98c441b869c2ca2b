/*
 * Picks the next speech token from a row of scores, bounds how many tokens fit, and softens the
 * start of the finished audio. The sampler edits the caller's scores in place and marks a removed
 * token with negative infinity, which the later stages recognise and give no weight. Its outcome
 * also depends on the generator's state, with one number consumed per draw.
 */
#include "ChatterboxNanoSampling.h"

#include "ombrisonic/tts/chatterbox/ChatterboxConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>

namespace ombrisonic {

namespace {

constexpr float kNanoNegativeInfinity = -std::numeric_limits<float>::infinity();
constexpr float kNanoPi = 3.1415925F;

}  // namespace

std::int64_t chatterboxNanoSample(std::span<float> scores, std::span<const std::int64_t> history, std::int64_t topK,
                                  SplitMix64& generator, float temperature, float topP, float repetitionPenalty) {
    const auto n = static_cast<std::int64_t>(scores.size());
    // A temperature of zero or less acts like 1: the scores stay as they are, with no switch to a
    // greedy pick.
    if (temperature > 0.0F && temperature != 1.0F) {
        const float inverse = 1.0F / temperature;
        for (auto& score : scores) score *= inverse;
    }
    if (topK > 0 && topK < n) {
        std::vector<float> sorted(scores.begin(), scores.end());
        // Puts the topK-th largest score at index topK - 1. Ties with it survive: for 5, 3, 3, 1
        // and topK 2 the threshold is 3 and three scores stay.
        std::nth_element(sorted.begin(), sorted.begin() + (topK - 1), sorted.end(), std::greater<>());
        const float threshold = sorted[static_cast<std::size_t>(topK - 1)];
        for (auto& score : scores) {
            if (score < threshold) score = kNanoNegativeInfinity;
        }
    }
    if (topP < 1.0F && n > 0) {
        const float top = *std::max_element(scores.begin(), scores.end());
        std::vector<float> p(scores.size(), 0.0F);
        float total = 0.0F;
        for (std::size_t i = 0; i < scores.size(); ++i) {
            // Subtracting the top score keeps exp at or below 1, so large scores cannot overflow.
            if (scores[i] != kNanoNegativeInfinity) p[i] = std::exp(scores[i] - top);
            total += p[i];
        }
        std::vector<std::size_t> order(scores.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] > p[b]; });
        float running = 0.0F;
        for (std::size_t k = 0; k < order.size(); ++k) {
            running += p[order[k]] / total;
            // The token that reaches topP is itself kept: shares 0.5, 0.3, 0.2 with topP 0.7 stop
            // at 0.8 and drop only the last.
            if (running >= topP) {
                for (std::size_t rest = k + 1; rest < order.size(); ++rest) scores[order[rest]] = kNanoNegativeInfinity;
                break;
            }
        }
    }
    if (repetitionPenalty != 1.0F) {
        // The set penalises a token once, however often it occurs. With penalty 1.25, a score of 2
        // becomes 1.6 and -2 becomes -2.5, so both signs lose ground.
        for (const auto token : std::set<std::int64_t>(history.begin(), history.end())) {
            if (token < 0 || token >= n) continue;
            float& score = scores[static_cast<std::size_t>(token)];
            if (!std::isfinite(score)) continue;
            score = score < 0.0F ? score * repetitionPenalty : score / repetitionPenalty;
        }
    }
    if (n == 0) return 0;
    const float top = *std::max_element(scores.begin(), scores.end());
    std::vector<float> weights(scores.size(), 0.0F);
    float total = 0.0F;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        if (scores[i] != kNanoNegativeInfinity) weights[i] = std::exp(scores[i] - top);
        total += weights[i];
    }
    // Weights 1, 0.5, 0.25 and a draw of 0.6 give a target of 1.05; taking off 1 leaves 0.05,
    // taking off 0.5 goes below zero, so index 1 is returned.
    float target = total * static_cast<float>(generator.uniform());
    std::int64_t lastPositive = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Without this skip, a target of exactly zero could return a removed token.
        if (weights[i] <= 0.0F) continue;
        lastPositive = static_cast<std::int64_t>(i);
        target -= weights[i];
        if (target <= 0.0F) return lastPositive;
    }
    // Rounding can leave the target slightly above zero after the last weight; the last token that
    // had any weight is then taken.
    return lastPositive;
}

std::int64_t generationBudget(ChatterboxNanoOutputCapacity capacity, std::int64_t promptTokens) {
    return std::max<std::int64_t>(0, flowTokenBucket(capacity) - promptTokens - ChatterboxNanoConstants::silenceTokenCount);
}

void chatterboxFadeIn(std::vector<float>& samples) {
    const std::size_t frame = static_cast<std::size_t>(ChatterboxNanoConstants::samplesPerMelFrame);
    std::fill_n(samples.begin(), std::min(samples.size(), frame), 0.0F);
    for (std::size_t i = 0; i < frame && frame + i < samples.size(); ++i) {
        // The gain runs from 0 at i = 0, where the cosine is -1, to 1 at i = 479, the last sample
        // of the 480-sample frame.
        const float gain = (std::cos(static_cast<float>(i) * kNanoPi / -479.0F + kNanoPi) + 1.0F) * 0.5F;
        samples[frame + i] *= gain;
    }
}

}  // namespace ombrisonic
