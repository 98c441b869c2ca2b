/*
 * Supplies the arithmetic around a flow-matching decoder: the time grid, the update from one grid
 * point to the next, the length of the output in frames and the token that each frame belongs to.
 * The functions share no state and depend on their arguments alone. The length comes first, since
 * tokensIndex spreads the tokens over it.
 */
#include "ombrisonic/tts/luxtts/LuxTtsSolver.h"

#include "ombrisonic/tts/luxtts/LuxTtsError.h"

#include <cmath>

namespace ombrisonic::LuxTtsSolver {

std::vector<double> timeSteps(std::int64_t numSteps, double tShift) {
    std::vector<double> steps;
    steps.reserve(static_cast<std::size_t>(numSteps + 1));
    for (std::int64_t j = 0; j <= numSteps; ++j) {
        // Needs numSteps of at least 1. With 4 steps and tShift 0.5, u = 0.5 becomes 0.25 / 0.75,
        // about 0.333.
        const double u = static_cast<double>(j) / static_cast<double>(numSteps);
        steps.push_back(tShift * u / (u * (tShift - 1.0) + 1.0));
    }
    return steps;
}

std::vector<double> anchorEulerUpdate(std::span<const double> x, std::span<const double> v, double tCur, double tNext,
                                      bool isLast) {
    std::vector<double> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Estimate at time 1; x - v * tCur is the matching estimate at time 0.
        const double data = x[i] + (1.0 - tCur) * v[i];
        out[i] = isLast ? data : data * tNext + (x[i] - v[i] * tCur) * (1.0 - tNext);
    }
    return out;
}

double featuresLengthEstimate(std::int64_t promptFrames, std::int64_t promptTokenCount, std::int64_t textTokenCount,
                              double speed) {
    const double rate = static_cast<double>(promptFrames) / static_cast<double>(promptTokenCount);
    return static_cast<double>(promptFrames) + std::ceil(static_cast<double>(textTokenCount) * rate / speed);
}

std::int64_t featuresLength(std::int64_t promptFrames, std::int64_t promptTokenCount, std::int64_t textTokenCount,
                            double speed) {
    const double rate = static_cast<double>(promptFrames) / static_cast<double>(promptTokenCount);
    return promptFrames + static_cast<std::int64_t>(std::ceil(static_cast<double>(textTokenCount) * rate / speed));
}

std::vector<std::int64_t> tokensIndex(std::int64_t tokensCount, std::int64_t featuresLength) {
    if (tokensCount < 1 || featuresLength < tokensCount) {
        throw LuxTtsError::degenerateDuration(featuresLength, tokensCount);
    }
    // With 3 tokens and 11 frames, perToken is 3, and frames 9 and 10 get index 3, one past the
    // last token.
    const std::int64_t perToken = featuresLength / tokensCount;
    const std::int64_t covered = tokensCount * perToken;
    std::vector<std::int64_t> index(static_cast<std::size_t>(featuresLength));
    for (std::int64_t i = 0; i < featuresLength; ++i) {
        index[static_cast<std::size_t>(i)] = i < covered ? i / perToken : tokensCount;
    }
    return index;
}

}  // namespace ombrisonic::LuxTtsSolver
