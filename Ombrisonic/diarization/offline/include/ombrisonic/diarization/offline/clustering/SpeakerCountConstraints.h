#pragma once
// The caller's wishes on the number of speakers, resolved against the number
// of embeddings, and the assignment of one window's local speakers to
// distinct clusters. Pure functions apart from logging.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

struct SpeakerCountConstraints {
    std::optional<std::int64_t> numSpeakers;
    std::int64_t minSpeakers = 1;
    std::int64_t maxSpeakers = 1;

    // Bounds clipped to [1, count]; a minimum above the maximum is lowered to
    // it with a warning. numSpeakers is set when the bounds meet.
    static SpeakerCountConstraints resolve(std::int64_t count, std::optional<std::int64_t> numSpeakers,
                                           std::optional<std::int64_t> minSpeakers,
                                           std::optional<std::int64_t> maxSpeakers);
    bool operator==(const SpeakerCountConstraints&) const = default;
};

// scores: one row per item, one column per cluster, larger is better (non-finite
// values rank below every finite one). Returns the column of every row so that
// the total is largest and no column repeats; −1 for rows left without one.
std::vector<std::int64_t> integerCostAssignment(const std::vector<std::vector<double>>& scores);

// The assignment above within each chunk: rows of one chunk never share a
// cluster; rows left over get −2.
std::vector<std::int64_t> assignWithinChunks(const std::vector<std::vector<double>>& scores,
                                             std::span<const std::int64_t> chunkIndices);

}  // namespace ombrisonic
