#pragma once
// Audio consumed since an end of utterance was first seen, kept whole shift
// by whole shift so that a rearm can replay it. Plain value.

#include <cstdint>
#include <span>
#include <vector>

namespace ombrisonic {

struct EouReplayTail {
    std::vector<float> samples;             // oldest first
    std::vector<std::int64_t> shiftLengths; // one per appended shift; sums to samples.size()
    std::int64_t maxSamples = 480000;       // 30 s at 16 kHz

    // Appends one shift, then drops whole shifts, oldest first, while more
    // than maxSamples are held: the tail may end below it by up to one shift.
    void append(std::span<const float> shift);
    void clear() noexcept;

    bool operator==(const EouReplayTail&) const = default;
};

}  // namespace ombrisonic
