/*
 * Builds a centroid-linkage merge tree by repeatedly joining the closest pair of nodes and
 * replacing it with their weighted mean. Each node remembers its nearest lower-numbered neighbour,
 * a min-heap orders nodes by that distance, and a linked list tracks which nodes are still active.
 * In bounded mode, short projections of the points rule out distant candidates before the full
 * distance is computed, without changing the result. The entry points validate the arguments, run
 * the merges, write the rows and turn exceptions into status codes.
 */
#include "ombrisonic/diarization/offline/clustering/CentroidLinkage.h"

#include "clustering/CentroidLinkageKernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Thrown when a squared distance is NaN, which would make comparisons false and corrupt the choice
// of neighbour; the entry point reports it as status 5.
struct LinkageNaNDistance {};

constexpr std::size_t linkageLanes = 8;

using ombrisonic::LinkageSearch;

#if defined(__x86_64__)
// The eight sums four lanes to a register: four coordinates of four rows are
// loaded and transposed, then added one coordinate after another, so each lane
// adds in ascending coordinate order exactly as the portable loop does. No
// fused multiply-add: it would round differently.
__attribute__((target("avx2"))) void linkageDistancesAvx2(const double* x, const double* const* y,
                                                           std::size_t dim, double* out) {
    __m256d sums[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
    std::size_t d = 0;
    for (; d + 4 <= dim; d += 4) {
        const __m256d x0 = _mm256_set1_pd(x[d]);
        const __m256d x1 = _mm256_set1_pd(x[d + 1]);
        const __m256d x2 = _mm256_set1_pd(x[d + 2]);
        const __m256d x3 = _mm256_set1_pd(x[d + 3]);
        for (std::size_t g = 0; g < 2; ++g) {
            const __m256d r0 = _mm256_loadu_pd(y[4 * g] + d);
            const __m256d r1 = _mm256_loadu_pd(y[4 * g + 1] + d);
            const __m256d r2 = _mm256_loadu_pd(y[4 * g + 2] + d);
            const __m256d r3 = _mm256_loadu_pd(y[4 * g + 3] + d);
            // Unpacking pairs the rows and the half swaps complete the transpose, so c0 holds
            // coordinate d of rows 4g to 4g + 3, less x[d], and c1 to c3 hold the following three
            // coordinates.
            const __m256d t0 = _mm256_unpacklo_pd(r0, r1);
            const __m256d t1 = _mm256_unpackhi_pd(r0, r1);
            const __m256d t2 = _mm256_unpacklo_pd(r2, r3);
            const __m256d t3 = _mm256_unpackhi_pd(r2, r3);
            const __m256d c0 = _mm256_sub_pd(_mm256_permute2f128_pd(t0, t2, 0x20), x0);
            const __m256d c1 = _mm256_sub_pd(_mm256_permute2f128_pd(t1, t3, 0x20), x1);
            const __m256d c2 = _mm256_sub_pd(_mm256_permute2f128_pd(t0, t2, 0x31), x2);
            const __m256d c3 = _mm256_sub_pd(_mm256_permute2f128_pd(t1, t3, 0x31), x3);
            __m256d s = sums[g];
            s = _mm256_add_pd(s, _mm256_mul_pd(c0, c0));
            s = _mm256_add_pd(s, _mm256_mul_pd(c1, c1));
            s = _mm256_add_pd(s, _mm256_mul_pd(c2, c2));
            s = _mm256_add_pd(s, _mm256_mul_pd(c3, c3));
            sums[g] = s;
        }
    }
    _mm256_storeu_pd(out, sums[0]);
    _mm256_storeu_pd(out + 4, sums[1]);
    // Coordinates left over when dim is not a multiple of four are added to the stored sums, still
    // in ascending order: for dim 10 the vector loop handles 0 to 7 and this one 8 and 9.
    for (; d < dim; ++d) {
        const double v = x[d];
        for (std::size_t lane = 0; lane < linkageLanes; ++lane) {
            const double diff = y[lane][d] - v;
            out[lane] += diff * diff;
        }
    }
}
// The squared distance of two 16-coordinate projections, summed in whatever
// order is quickest: it only serves as a bound.
__attribute__((target("avx2"))) double projectedDistanceAvx2(const double* p, const double* q) {
    __m256d sum = _mm256_setzero_pd();
    for (std::size_t e = 0; e < 16; e += 4) {
        const __m256d diff = _mm256_sub_pd(_mm256_loadu_pd(p + e), _mm256_loadu_pd(q + e));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(diff, diff));
    }
    const __m128d half = _mm_add_pd(_mm256_castpd256_pd128(sum), _mm256_extractf128_pd(sum, 1));
    return _mm_cvtsd_f64(_mm_add_sd(half, _mm_unpackhi_pd(half, half)));
}
#endif

bool linkageAvx2Supported() {
#if defined(__x86_64__)
    // The processor is asked once; later calls reuse the answer.
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
#else
    return false;
#endif
}

// One merge, in the order it was made. The distance stays squared until write takes the root.
struct LinkageRecord {
    std::int32_t first;
    std::int32_t second;
    double squaredDistance;
};

// Working state of one run. Nodes below count are input rows; the others are
// centroids stored in their own rows.
class CentroidLinkageRun {
    // Node numbers are 32-bit: 2·count − 1 of them must fit.
    static const double* checkedCount(const double* points, std::size_t count) {
        // At 2^30 points the highest node number is 2^31 - 2, which still fits. points_ is
        // declared ahead of the vectors sized from count, so this check runs before they are
        // allocated.
        if (count > 0x40000000U) throw std::length_error("too many points for 32-bit node numbers");
        return points;
    }

public:
    // Needs a count of at least 2. The root gets no candidate, so those arrays hold 2 * count - 2
    // entries, while the list arrays have one more slot than there are nodes, so the last node has
    // a valid successor index.
    CentroidLinkageRun(const double* points, std::size_t count, std::size_t dimension, LinkageSearch search)
        : bounded_(search == LinkageSearch::bounded),
          vector_(bounded_ && linkageAvx2Supported()),
          points_(checkedCount(points, count)),
          count_(count),
          dim_(dimension),
          centroids_((count - 1) * dimension, 0.0),
          sizes_(2 * count - 1, 1),
          candidate_(2 * count - 2, 0),
          candidateDistance_(2 * count - 2, 0.0),
          successor_(2 * count),
          predecessor_(2 * count),
          heapNodes_(count - 1),
          heapIndex_(2 * count - 2, 0) {
        records_.reserve(count - 1);
    }

    void run() {
        const auto count = static_cast<std::int32_t>(count_);
        // Nodes not created yet are linked in from the start, so a new centroid needs no
        // insertion. Node 0 is nobody's successor, which frees the value 0 to mark removed nodes.
        for (std::size_t i = 0; i < successor_.size(); ++i) {
            successor_[i] = static_cast<std::int32_t>(i + 1);
            predecessor_[i] = static_cast<std::int32_t>(i) - 1;
        }
        start_ = 0;

        if (bounded_) makeBounds();
        // Looking only at lower numbers considers each pair once. Node 0 has no lower neighbour
        // and therefore no heap entry.
        for (std::int32_t i = 1; i < count; ++i) {
            NearestSearch search(*this, i);
            for (std::int32_t j = 0; j < i; ++j) search.offer(j);
            search.finish();
            candidate_[static_cast<std::size_t>(i)] = search.best;
            candidateDistance_[static_cast<std::size_t>(i)] = search.bestDistance;
        }

        heapSize_ = count_ - 1;
        for (std::size_t p = 0; p < heapSize_; ++p) {
            heapNodes_[p] = static_cast<std::int32_t>(p + 1);
            heapIndex_[p + 1] = p;
        }
        // Sifting down from the last parent to the root turns the unordered array into a heap.
        for (std::size_t p = heapSize_ / 2; p-- > 0;) siftDown(p);

        const std::int32_t last = 2 * count - 2;
        for (std::int32_t j = count; j <= last; ++j) {
            std::int32_t first = heapNodes_[0];
            // A candidate may have been merged away since it was stored. New nodes get higher
            // numbers, so a node's set of lower neighbours only shrinks and its stored distance is
            // a lower bound. Refreshing can therefore only raise it, sifting down is enough, and a
            // top entry with an active candidate is the closest pair overall.
            while (!active(candidate_[static_cast<std::size_t>(first)])) {
                refreshCandidate(first);
                siftDown(heapIndex_[static_cast<std::size_t>(first)]);
                first = heapNodes_[0];
            }
            const std::int32_t second = candidate_[static_cast<std::size_t>(first)];
            removeFromList(first);
            removeFromList(second);
            records_.push_back({first, second, candidateDistance_[static_cast<std::size_t>(first)]});
            // The final merge forms the root, which needs neither a centroid nor a candidate.
            if (j == last) break;

            // The centroid must exist before it is projected, and both must be in place before its
            // neighbours are searched.
            makeCentroid(j, first, second);
            if (bounds_ > 0) project(j);
            refreshCandidate(j);
            // The heap holds the active nodes except the lowest, start_. If second was the lowest,
            // start_ has already moved on and the new lowest loses its entry instead: with 0 to 3
            // active, merging 2 and 0 removes node 1 and leaves 3 and the new centroid.
            heapRemove(std::max(second, start_));
            heapReplace(first, j);
        }
    }

    void write(double* linkage) const {
        // Children are created before their parents, so their sizes are known when a row is
        // written. If three points merge as 0 with 1 and then 3 with 2, the rows start with 0, 1
        // and 2, 3 and end with sizes 2 and 3.
        std::vector<double> createdSize(count_ - 1);
        for (std::size_t k = 0; k < records_.size(); ++k) {
            const auto& record = records_[k];
            const auto a = std::min(record.first, record.second);
            const auto b = std::max(record.first, record.second);
            const double size = nodeSize(a, createdSize) + nodeSize(b, createdSize);
            createdSize[k] = size;
            linkage[4 * k] = a;
            linkage[4 * k + 1] = b;
            linkage[4 * k + 2] = std::sqrt(record.squaredDistance);
            linkage[4 * k + 3] = size;
        }
    }

private:
    double nodeSize(std::int32_t node, const std::vector<double>& createdSize) const {
        const auto index = static_cast<std::size_t>(node);
        return index < count_ ? 1.0 : createdSize[index - count_];
    }

    const double* row(std::int32_t node) const {
        const auto index = static_cast<std::size_t>(node);
        // Input rows are read in place from the caller's array, which must outlive the run;
        // centroid count + k is row k of centroids_.
        return index < count_ ? points_ + index * dim_ : centroids_.data() + (index - count_) * dim_;
    }

    double distance(std::int32_t a, std::int32_t b) const {
        const double* x = row(a);
        const double* y = row(b);
        double sum = 0.0;
        for (std::size_t d = 0; d < dim_; ++d) {
            const double diff = x[d] - y[d];
            sum += diff * diff;
        }
        if (std::isnan(sum)) throw LinkageNaNDistance{};
        return sum;
    }

    // The distances from `target` to up to linkageLanes nodes at once: each sum
    // still runs in ascending coordinate order, the lanes only interleave.
    void distances(std::int32_t target, const std::int32_t* nodes, std::size_t lanes, double* out) const {
        // A partly filled group goes through the single-pair routine, which adds in the same
        // coordinate order.
        if (lanes < linkageLanes) {
            for (std::size_t lane = 0; lane < lanes; ++lane) out[lane] = distance(target, nodes[lane]);
            return;
        }
        const double* x = row(target);
        std::array<const double*, linkageLanes> y{};
        for (std::size_t lane = 0; lane < linkageLanes; ++lane) y[lane] = row(nodes[lane]);
#if defined(__x86_64__)
        if (vector_) {
            linkageDistancesAvx2(x, y.data(), dim_, out);
            for (std::size_t lane = 0; lane < linkageLanes; ++lane) {
                if (std::isnan(out[lane])) throw LinkageNaNDistance{};
            }
            return;
        }
#endif
        std::array<double, linkageLanes> sums{};
        for (std::size_t d = 0; d < dim_; ++d) {
            const double v = x[d];
            for (std::size_t lane = 0; lane < linkageLanes; ++lane) {
                const double diff = y[lane][d] - v;
                sums[lane] += diff * diff;
            }
        }
        for (std::size_t lane = 0; lane < linkageLanes; ++lane) {
            out[lane] = sums[lane];
            if (std::isnan(sums[lane])) throw LinkageNaNDistance{};
        }
    }

    bool active(std::int32_t node) const { return successor_[static_cast<std::size_t>(node)] != 0; }

    // The nearest active node numbered below `node`, ties to the first.
    void refreshCandidate(std::int32_t node) {
        NearestSearch search(*this, node);
        // Starting from the lowest active node gives the search a real bound from the first offer
        // on. This requires node to be above start_.
        search.best = start_;
        search.bestDistance = distance(start_, node);
        // The list is in ascending order, so ties go to the lowest number, and the walk stops
        // before reaching the node itself.
        for (std::int32_t k = successor_[static_cast<std::size_t>(start_)]; k < node;
             k = successor_[static_cast<std::size_t>(k)]) {
            search.offer(k);
        }
        search.finish();
        candidate_[static_cast<std::size_t>(node)] = search.best;
        candidateDistance_[static_cast<std::size_t>(node)] = search.bestDistance;
    }

    // The nearest of the nodes offered in ascending order, ties to the first
    // (strictly smaller distances win). Nodes whose projected distance already
    // exceeds the best so far are skipped: their full distance is larger still,
    // so they could neither win nor tie, and the result is the full scan's.
    struct NearestSearch {
        NearestSearch(const CentroidLinkageRun& run, std::int32_t target) : run(run), target(target) {}

        void offer(std::int32_t node) {
            // bestDistance changes only when a group is evaluated, so it can lag behind the offers
            // still waiting. An older, larger bound merely skips fewer nodes.
            if (run.provablyFarther(target, node, bestDistance)) return;
            group[lanes++] = node;
            if (lanes == linkageLanes) finish();
        }

        // Must also be called after the last offer, or a partly filled group would be left out.
        void finish() {
            if (lanes == 0) return;
            run.distances(target, group.data(), lanes, found.data());
            for (std::size_t lane = 0; lane < lanes; ++lane) {
                if (found[lane] < bestDistance) {
                    bestDistance = found[lane];
                    best = group[lane];
                }
            }
            lanes = 0;
        }

        const CentroidLinkageRun& run;
        std::int32_t target;
        std::int32_t best = 0;
        double bestDistance = std::numeric_limits<double>::infinity();
        std::array<std::int32_t, linkageLanes> group{};
        std::array<double, linkageLanes> found{};
        std::size_t lanes = 0;
    };

    // An orthonormal basis of up to boundDimensions directions along which the
    // points spread most (pivoted Gram-Schmidt on the centred points), and each
    // point's coordinates in it. The projected distance never exceeds the full
    // one, and reading it moves a few cache lines instead of the whole rows.
    void makeBounds() {
        // With 32 dimensions or fewer no projections are made; bounds_ stays 0 and every node is
        // compared in full.
        if (dim_ <= 2 * boundDimensions) return;
        std::vector<double> mean(dim_, 0.0);
        for (std::size_t i = 0; i < count_; ++i) {
            for (std::size_t d = 0; d < dim_; ++d) mean[d] += points_[i * dim_ + d];
        }
        for (auto& m : mean) m /= static_cast<double>(count_);
        // The squared length of each centred point that the basis does not yet capture; the
        // largest one supplies the next direction.
        std::vector<double> residual(count_, 0.0);
        for (std::size_t i = 0; i < count_; ++i) {
            for (std::size_t d = 0; d < dim_; ++d) {
                const double c = points_[i * dim_ + d] - mean[d];
                residual[i] += c * c;
            }
        }
        std::vector<double> direction(dim_);
        for (std::size_t b = 0; b < boundDimensions; ++b) {
            const auto pivot = static_cast<std::size_t>(std::max_element(residual.begin(), residual.end()) - residual.begin());
            // The negated test stops on zero, on values rounded below zero and on NaN alike.
            if (!(residual[pivot] > 0) || !std::isfinite(residual[pivot])) break;
            for (std::size_t d = 0; d < dim_; ++d) direction[d] = points_[pivot * dim_ + d] - mean[d];
            // The second pass removes the components that rounding leaves behind in the first,
            // keeping the basis close to orthogonal.
            for (int pass = 0; pass < 2; ++pass) {
                for (std::size_t e = 0; e < b; ++e) {
                    const double* u = basis_.data() + e * dim_;
                    double dot = 0.0;
                    for (std::size_t d = 0; d < dim_; ++d) dot += direction[d] * u[d];
                    for (std::size_t d = 0; d < dim_; ++d) direction[d] -= dot * u[d];
                }
            }
            double norm = 0.0;
            for (const double x : direction) norm += x * x;
            norm = std::sqrt(norm);
            // What is left at this scale is mostly rounding noise and would make an unreliable
            // direction.
            if (!(norm > 1e-12 * std::sqrt(residual[pivot])) || !std::isfinite(norm)) break;
            for (auto& x : direction) x /= norm;
            basis_.insert(basis_.end(), direction.begin(), direction.end());
            for (std::size_t i = 0; i < count_; ++i) {
                double dot = 0.0;
                for (std::size_t d = 0; d < dim_; ++d) dot += (points_[i * dim_ + d] - mean[d]) * direction[d];
                residual[i] -= dot * dot;
            }
        }
        if (basis_.empty()) return;
        // Always boundDimensions coordinates, the missing ones zero, so the
        // bound is one fixed-length loop.
        bounds_ = boundDimensions;
        // Room for centroids is reserved too; run projects each one after creating it.
        projections_.assign((2 * count_ - 1) * bounds_, 0.0);
        norms_.assign(2 * count_ - 1, 0.0);
        for (std::size_t i = 0; i < count_; ++i) project(static_cast<std::int32_t>(i));
    }

    void project(std::int32_t node) {
        const double* x = row(node);
        double* out = projections_.data() + static_cast<std::size_t>(node) * bounds_;
        // The points are projected without subtracting the mean, since it cancels in the
        // difference of two projections. Coordinates beyond the basis rows found keep their
        // initial zero.
        for (std::size_t e = 0; e < basis_.size() / dim_; ++e) {
            const double* u = basis_.data() + e * dim_;
            double dot = 0.0;
            for (std::size_t d = 0; d < dim_; ++d) dot += x[d] * u[d];
            out[e] = dot;
        }
        double squares = 0.0;
        for (std::size_t d = 0; d < dim_; ++d) squares += x[d] * x[d];
        norms_[static_cast<std::size_t>(node)] = std::sqrt(squares);
    }

    // True only when the squared distance of a and b is surely above `limit`.
    // The slack covers the rounding of the projections, of the basis's
    // orthonormality and of the full sum itself, each far below 1e-9 of the
    // squared norms. Anything not finite never counts as farther.
    bool provablyFarther(std::int32_t a, std::int32_t b, double limit) const {
        if (bounds_ == 0) return false;
        const double* p = projections_.data() + static_cast<std::size_t>(a) * bounds_;
        const double* q = projections_.data() + static_cast<std::size_t>(b) * bounds_;
        double projected = 0.0;
#if defined(__x86_64__)
        if (vector_) {
            projected = projectedDistanceAvx2(p, q);
        } else
#endif
        {
            for (std::size_t e = 0; e < bounds_; ++e) {
                const double diff = p[e] - q[e];
                projected += diff * diff;
            }
        }
        const double scale = norms_[static_cast<std::size_t>(a)] + norms_[static_cast<std::size_t>(b)];
        // With limit 0.5 and two norms of 1 the slack is 1e-9 * (0.5 + 4), so the projection must
        // exceed 0.5000000045. An infinite limit makes the test false, so nothing is skipped
        // before a first distance is known.
        return projected > limit + boundSlack * (limit + scale * scale);
    }

    void removeFromList(std::int32_t node) {
        const auto index = static_cast<std::size_t>(node);
        const std::int32_t next = successor_[index];
        if (node == start_) {
            start_ = next;
        } else {
            // The lowest active node has no predecessor to relink, which is why start_ is handled
            // separately.
            successor_[static_cast<std::size_t>(predecessor_[index])] = next;
        }
        predecessor_[static_cast<std::size_t>(next)] = predecessor_[index];
        // Cleared last, because this zero is what active reads as removed.
        successor_[index] = 0;
    }

    void makeCentroid(std::int32_t node, std::int32_t first, std::int32_t second) {
        const auto firstSize = sizes_[static_cast<std::size_t>(first)];
        const auto secondSize = sizes_[static_cast<std::size_t>(second)];
        const double a = firstSize;
        const double b = secondSize;
        const double total = a + b;
        const double* x = row(first);
        const double* y = row(second);
        double* out = centroids_.data() + (static_cast<std::size_t>(node) - count_) * dim_;
        // Weighting by size gives the mean of all the points below the node: sizes 2 and 1 give
        // (2x + y) / 3.
        for (std::size_t d = 0; d < dim_; ++d) out[d] = (x[d] * a + y[d] * b) / total;
        sizes_[static_cast<std::size_t>(node)] = firstSize + secondSize;
    }

    double value(std::size_t position) const {
        return candidateDistance_[static_cast<std::size_t>(heapNodes_[position])];
    }

    void swapPositions(std::size_t p, std::size_t q) {
        std::swap(heapNodes_[p], heapNodes_[q]);
        // heapIndex_ must stay the inverse of heapNodes_, since removal and replacement find their
        // position through it.
        heapIndex_[static_cast<std::size_t>(heapNodes_[p])] = p;
        heapIndex_[static_cast<std::size_t>(heapNodes_[q])] = q;
    }

    void siftDown(std::size_t p) {
        for (;;) {
            const std::size_t left = 2 * p + 1;
            if (left >= heapSize_) return;
            const std::size_t right = left + 1;
            std::size_t child = 0;
            // Swaps only for a strictly smaller child, and takes the smaller of the two so that it
            // can stand above its sibling.
            if (value(left) >= value(p)) {
                if (right < heapSize_ && value(right) < value(p)) {
                    child = right;
                } else {
                    return;
                }
            } else {
                child = (right < heapSize_ && value(right) < value(left)) ? right : left;
            }
            swapPositions(p, child);
            p = child;
        }
    }

    void siftUp(std::size_t p) {
        while (p > 0) {
            const std::size_t parent = (p - 1) / 2;
            if (!(value(parent) > value(p))) return;
            swapPositions(parent, p);
            p = parent;
        }
    }

    void heapRemove(std::int32_t node) {
        const std::size_t p = heapIndex_[static_cast<std::size_t>(node)];
        const double removedValue = candidateDistance_[static_cast<std::size_t>(node)];
        --heapSize_;
        if (p == heapSize_) return;
        // The last entry fills the gap. It may come from another branch and be smaller than the
        // gap's parent, so the comparison with the removed value decides the direction to sift.
        heapNodes_[p] = heapNodes_[heapSize_];
        heapIndex_[static_cast<std::size_t>(heapNodes_[p])] = p;
        if (value(p) <= removedValue) {
            siftUp(p);
        } else {
            siftDown(p);
        }
    }

    // `replacement` takes `old`'s place with its own candidate distance.
    void heapReplace(std::int32_t old, std::int32_t replacement) {
        // The old node's distance must still be intact here, as it tells whether the replacement
        // moves up or down.
        const std::size_t p = heapIndex_[static_cast<std::size_t>(old)];
        const double oldValue = candidateDistance_[static_cast<std::size_t>(old)];
        heapNodes_[p] = replacement;
        heapIndex_[static_cast<std::size_t>(replacement)] = p;
        if (candidateDistance_[static_cast<std::size_t>(replacement)] <= oldValue) {
            siftUp(p);
        } else {
            siftDown(p);
        }
    }

    static constexpr std::size_t boundDimensions = 16;  // projectedDistanceAvx2 reads 16
    static_assert(boundDimensions == 16);
    static constexpr double boundSlack = 1e-9;

    bool bounded_;
    // Set only in bounded mode, so the other search uses the portable loops on any processor.
    bool vector_;
    std::vector<double> basis_;        // bounds_ rows of dim_
    std::vector<double> projections_;  // per node, bounds_ coordinates
    std::vector<double> norms_;        // per node
    std::size_t bounds_ = 0;
    const double* points_;
    std::size_t count_;
    std::size_t dim_;
    std::vector<double> centroids_;
    std::vector<std::int32_t> sizes_;
    std::vector<std::int32_t> candidate_;
    // Squared distances, used as heap keys; changing one requires sifting its node afterwards.
    std::vector<double> candidateDistance_;
    std::vector<std::int32_t> successor_;
    std::vector<std::int32_t> predecessor_;
    std::int32_t start_ = 0;
    std::vector<std::int32_t> heapNodes_;
    std::vector<std::size_t> heapIndex_;
    std::size_t heapSize_ = 0;
    std::vector<LinkageRecord> records_;
};

}  // namespace

namespace ombrisonic {

// Returns 0 on success, 1 for a null pointer or zero dimension, 2 for sizes over the limit, 3 for
// too small an output, 4 when memory or node numbers run out, 5 for a NaN distance or another
// standard exception, and 255 for anything else.
int32_t computeCentroidLinkage(const double* points, uint64_t count, uint64_t dimension, double* linkage,
                               uint64_t linkageCapacity, LinkageSearch search) {
    if (points == nullptr || linkage == nullptr) return 1;
    if (count == 0) return 0;
    if (dimension == 0) return 1;
    constexpr uint64_t limit = 0x7FFFFFFF;
    if (count > limit || dimension > limit) return 2;
    // Zero counts have already returned and large ones were rejected, so 4 * count - 4 cannot
    // wrap. Three points need 8 values, four for each of two merges.
    if (linkageCapacity < 4 * count - 4) return 3;
    if (count == 1) return 0;
    try {
        CentroidLinkageRun run(points, static_cast<std::size_t>(count), static_cast<std::size_t>(dimension), search);
        run.run();
        // Output is written only after all merges succeeded, so a failed run leaves the caller's
        // buffer untouched.
        run.write(linkage);
        return 0;
    } catch (const std::bad_alloc&) {
        return 4;
    } catch (const std::length_error&) {
        return 4;
    } catch (const LinkageNaNDistance&) {
        return 5;
    } catch (const std::exception&) {
        return 5;
    } catch (...) {
        return 255;
    }
}

}  // namespace ombrisonic

// The C entry point selects the bounded search; failures come back as status codes, so no
// exception crosses the C boundary.
extern "C" int32_t fastcluster_compute_centroid_linkage(const double* points, uint64_t count, uint64_t dimension,
                                                        double* linkage, uint64_t linkageCapacity) {
    return ombrisonic::computeCentroidLinkage(points, count, dimension, linkage, linkageCapacity,
                                              ombrisonic::LinkageSearch::bounded);
}
