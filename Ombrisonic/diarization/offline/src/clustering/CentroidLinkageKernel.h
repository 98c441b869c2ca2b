#pragma once
// The centroid-linkage core with a chosen nearest-node search. `fullScan`
// measures every candidate in full with the portable loop; `bounded` skips the
// nodes a projected distance already puts beyond the best so far and, where
// the processor has AVX2, measures four rows per instruction. Every squared
// distance is added in ascending coordinate order either way, so both give
// the same merge tree bit for bit.

#include <cstdint>

namespace ombrisonic {

enum class LinkageSearch { fullScan, bounded };

// As fastcluster_compute_centroid_linkage, which uses `bounded`.
int32_t computeCentroidLinkage(const double* points, uint64_t count, uint64_t dimension, double* linkage,
                               uint64_t linkageCapacity, LinkageSearch search);

}  // namespace ombrisonic
