/*
 * Counts the clusters of a clustering result in two ways, by weight above a threshold or by
 * winning at least one row.
 */
#include "ombrisonic/diarization/offline/OfflineRecords.h"

#include <set>

namespace ombrisonic {

std::int64_t VBxOutput::activeClusterCount() const {
    if (pi.empty()) return numClusters;
    std::int64_t count = 0;
    for (const double weight : pi) {
        if (weight > activeClusterEpsilon) ++count;
    }
    return count;
}

// Each row goes to its largest value, ties to the lower index, so {0.2, 0.5, 0.5} picks 1.
std::int64_t VBxOutput::assignedClusterCount() const {
    if (gamma.rows == 0 || gamma.columns == 0) return activeClusterCount();
    std::set<std::size_t> assigned;
    for (std::size_t r = 0; r < gamma.rows; ++r) {
        const auto row = gamma.row(r);
        std::size_t best = 0;
        for (std::size_t c = 1; c < row.size(); ++c) {
            if (row[c] > row[best]) best = c;
        }
        assigned.insert(best);
    }
    return static_cast<std::int64_t>(assigned.size());
}

}  // namespace ombrisonic
