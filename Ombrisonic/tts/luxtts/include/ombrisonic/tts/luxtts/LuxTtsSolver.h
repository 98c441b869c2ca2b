#pragma once
// The arithmetic around the flow-matching integration that touches no model:
// the time schedule, the anchored Euler update, the duration estimate and the
// frame-to-token index. Pure functions.

#include <cstdint>
#include <span>
#include <vector>

namespace ombrisonic::LuxTtsSolver {

// numSteps + 1 time points from 0 to 1; tShift below 1 packs the early ones
// towards 0. numSteps >= 1.
std::vector<double> timeSteps(std::int64_t numSteps, double tShift);

// The data estimate x + (1 - tCur) v on the last step, otherwise the
// interpolation of the data and noise estimates at tNext. x and v of equal length.
std::vector<double> anchorEulerUpdate(std::span<const double> x, std::span<const double> v, double tCur, double tNext,
                                      bool isLast);

// promptFrames + ceil(textTokenCount * (promptFrames / promptTokenCount) / speed),
// in double. promptTokenCount >= 1, speed > 0; the caller checks the result's range.
std::int64_t featuresLength(std::int64_t promptFrames, std::int64_t promptTokenCount, std::int64_t textTokenCount,
                            double speed);
// The same estimate before conversion, for callers that must check it first.
double featuresLengthEstimate(std::int64_t promptFrames, std::int64_t promptTokenCount, std::int64_t textTokenCount,
                              double speed);

// featuresLength entries: each token gets featuresLength / tokensCount frames
// in order, the rest point at the pad slot tokensCount. Throws
// LuxTtsError::degenerateDuration when there is less than one frame per token.
std::vector<std::int64_t> tokensIndex(std::int64_t tokensCount, std::int64_t featuresLength);

}  // namespace ombrisonic::LuxTtsSolver
