#pragma once
// Vector helpers shared by the speaker database and the whole-file diarization.

#include <cstdint>
#include <span>
#include <vector>

namespace ombrisonic {

// A new vector scaled to unit Euclidean length: every element times
// 1 / max(sqrt(sum of squares), 1e-12). Empty stays empty, all zeros stay zeros.
std::vector<float> l2Normalize(std::span<const float> values);

// The square minimum-cost assignment: costs are row-major n × n; returns the
// column of every row. Among equal choices the lowest column wins. Throws
// std::invalid_argument when the list is not n × n or a cost's magnitude is
// above 2^60 / (n + 1), where the potentials could overflow.
std::vector<std::int64_t> hungarianAssignment(std::span<const std::int64_t> costs, std::int64_t n);

}  // namespace ombrisonic
