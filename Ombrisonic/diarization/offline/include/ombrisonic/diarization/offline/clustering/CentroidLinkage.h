#pragma once
// The complete centroid-linkage merge tree of a set of points, behind a flat
// C interface. Reentrant; nothing throws out of it.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// points: count × dimension doubles, row-major, read in place.
// linkage: at least 4·(count − 1) doubles; on success row k (4 doubles) is
// merge k: smaller node, larger node, centroid distance, size of the new
// cluster. Input points are nodes 0 … count − 1, merge k creates node count + k.
// Status: 0 success (also count 0 or 1, nothing written); 1 null pointer or
// dimension 0; 2 count or dimension above INT32_MAX; 3 capacity too small;
// 4 out of memory; 5 a NaN distance or another standard exception; 255 any
// other failure. The output is untouched unless the status is 0.
int32_t fastcluster_compute_centroid_linkage(const double* points, uint64_t count, uint64_t dimension,
                                             double* linkage, uint64_t linkageCapacity);

#ifdef __cplusplus
}
#endif
