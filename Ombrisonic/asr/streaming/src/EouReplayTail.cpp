/*
 * Keeps the latest audio as one flat run of samples, with a parallel list of shift lengths so that
 * the oldest audio leaves in whole shifts.
 */
#include "ombrisonic/asr/streaming/EouReplayTail.h"

#include <algorithm>

namespace ombrisonic {

void EouReplayTail::append(std::span<const float> shift) {
    samples.insert(samples.end(), shift.begin(), shift.end());
    shiftLengths.push_back(static_cast<std::int64_t>(shift.size()));
    std::size_t dropShifts = 0;
    std::int64_t dropSamples = 0;
    std::int64_t held = static_cast<std::int64_t>(samples.size());
    // With a limit of 100 and three shifts of 40, held is 120, so the first shift goes and 80
    // stay.
    while (held > maxSamples && dropShifts < shiftLengths.size()) {
        dropSamples += shiftLengths[dropShifts];
        held -= shiftLengths[dropShifts];
        ++dropShifts;
    }
    // One erase per append, not one per dropped shift.
    dropSamples = std::min<std::int64_t>(dropSamples, static_cast<std::int64_t>(samples.size()));
    samples.erase(samples.begin(), samples.begin() + dropSamples);
    shiftLengths.erase(shiftLengths.begin(), shiftLengths.begin() + static_cast<std::ptrdiff_t>(dropShifts));
}

void EouReplayTail::clear() noexcept {
    samples.clear();
    shiftLengths.clear();
}

}  // namespace ombrisonic
