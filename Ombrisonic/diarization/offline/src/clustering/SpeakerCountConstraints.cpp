/*
 * Settles how many speakers clustering may produce, and matches rows of scores to speaker columns
 * so that no column is used twice within a chunk. assignWithinChunks splits the rows by chunk and
 * passes each group to integerCostAssignment, which turns scores into whole-number costs for the
 * Hungarian solver. The two use different markers for a row without a column: -1 inside, -2 in the
 * per-chunk result.
 */
#include "ombrisonic/diarization/offline/clustering/SpeakerCountConstraints.h"

#include "ombrisonic/diarization/VectorMath.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace ombrisonic {

namespace {

const AppLogger& constraintsLogger() {
    static const AppLogger logger("SpeakerCountConstraints");
    return logger;
}

// Keeps both bounds at 1 or more, even when count is 0.
std::int64_t atLeastOneSpeaker(std::int64_t value) { return value < 2 ? 1 : value; }

}  // namespace

// An explicit numSpeakers overrides both bounds, and neither bound may exceed count unless count
// is below 1. With count 5, minimum 8 and maximum 3, upper is 3 and lower is first 5, then clamped
// to 3.
SpeakerCountConstraints SpeakerCountConstraints::resolve(std::int64_t count, std::optional<std::int64_t> numSpeakers,
                                                         std::optional<std::int64_t> minSpeakers,
                                                         std::optional<std::int64_t> maxSpeakers) {
    std::int64_t upper = numSpeakers ? *numSpeakers : maxSpeakers ? *maxSpeakers : count;
    upper = atLeastOneSpeaker(std::min(upper, count));
    std::int64_t lower = numSpeakers ? *numSpeakers : minSpeakers ? *minSpeakers : 1;
    lower = atLeastOneSpeaker(std::min(lower, count));
    if (lower > upper) {
        constraintsLogger().warning("minSpeakers (" + std::to_string(lower) + ") > maxSpeakers (" +
                                    std::to_string(upper) + "); clamping minSpeakers to " + std::to_string(upper));
        lower = upper;
    }
    // Equal bounds leave one possible number, so it is reported as fixed even if the caller gave
    // only a range. It is also the clamped value: numSpeakers 9 with count 5 resolves to 5.
    const std::optional<std::int64_t> resolved = lower == upper ? std::optional(lower) : numSpeakers;
    constraintsLogger().debug("Resolved constraints: numSpeakers=" +
                              (resolved ? std::to_string(*resolved) : std::string("nil")) +
                              ", min=" + std::to_string(lower) + ", max=" + std::to_string(upper));
    return {resolved, lower, upper};
}

// Returns one column per row, or -1 for a row left over. The first row sets the column count, so
// the others must be at least as long.
std::vector<std::int64_t> integerCostAssignment(const std::vector<std::vector<double>>& scores) {
    const std::size_t rows = scores.size();
    if (rows == 0) return {};
    const std::size_t columns = scores.front().size();
    if (columns == 0) return std::vector<std::int64_t>(rows, -1);

    bool anyFinite = false;
    double best = 0.0;
    double worst = 0.0;
    for (const auto& row : scores) {
        for (std::size_t j = 0; j < columns; ++j) {
            const double v = row[j];
            if (!std::isfinite(v)) continue;
            best = anyFinite ? std::max(best, v) : v;
            worst = anyFinite ? std::min(worst, v) : v;
            anyFinite = true;
        }
    }
    // Non-finite scores rank one full point below the worst real one, so they are taken only when
    // the overall match calls for it.
    const double fill = anyFinite ? worst - 1.0 : -1.0;

    const std::size_t c = std::max(rows, columns);
    // Costs stay where the solver's potentials cannot overflow; only absurd
    // score spreads (far beyond similarities) reach the clamp.
    const double costLimit = static_cast<double>((std::int64_t{1} << 60) / static_cast<std::int64_t>(c + 1));
    // The solver gets a square matrix. Padding cells all cost 0, so they favour no row or column.
    std::vector<std::int64_t> costs(c * c, 0);
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < columns; ++j) {
            const double v = std::isfinite(scores[i][j]) ? scores[i][j] : fill;
            // The best score costs 0 and the rest count millionths below it: with a best of 0.9, a
            // score of 0.2 costs 700000.
            const double cost = std::round((best - v) * 1'000'000.0);
            costs[i * c + j] = static_cast<std::int64_t>(std::min(cost, costLimit));
        }
    }
    const auto assignment = hungarianAssignment(costs, static_cast<std::int64_t>(c));
    std::vector<std::int64_t> result(rows, -1);
    for (std::size_t i = 0; i < rows; ++i) {
        // A column index at or past the real ones is padding, so that row stays at -1.
        if (assignment[i] >= 0 && static_cast<std::size_t>(assignment[i]) < columns) result[i] = assignment[i];
    }
    return result;
}

// Rows compete only within their chunk. For chunk indices 0, 0, 1 the first two rows get different
// columns, while the third may reuse either. Rows without a chunk index stay at -2.
std::vector<std::int64_t> assignWithinChunks(const std::vector<std::vector<double>>& scores,
                                             std::span<const std::int64_t> chunkIndices) {
    std::vector<std::int64_t> result(scores.size(), -2);
    std::map<std::int64_t, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < scores.size() && i < chunkIndices.size(); ++i) groups[chunkIndices[i]].push_back(i);
    for (const auto& [chunk, members] : groups) {
        std::vector<std::vector<double>> groupScores;
        groupScores.reserve(members.size());
        for (const auto member : members) groupScores.push_back(scores[member]);
        const auto columns = integerCostAssignment(groupScores);
        for (std::size_t k = 0; k < members.size(); ++k) result[members[k]] = columns[k] < 0 ? -2 : columns[k];
    }
    return result;
}

}  // namespace ombrisonic
