#pragma once
// Agglomerative clustering of speaker embeddings: rows are scaled to unit
// length, the centroid-linkage tree is cut at a distance threshold, and the
// clusters are numbered 0, 1, … by their first point. A plain value; each run
// is synchronous. Never throws for degenerate input.

#include "ombrisonic/foundation/AppLogger.h"

#include <cstdint>
#include <vector>

namespace ombrisonic {

struct AHCClustering {
    AppLogger logger{"OfflineAHC"};

    // Every row has the length of the first. A threshold outside [0, 2] is
    // clamped (NaN acts as 0); a failure of the linkage core gives every
    // embedding its own cluster.
    std::vector<std::int64_t> cluster(const std::vector<std::vector<double>>& embeddings, double threshold) const;
};

}  // namespace ombrisonic
