#include "ombrisonic/diarization/offline/clustering/CentroidLinkage.h"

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

namespace {

struct LinkageNaNDistance {};

constexpr std::size_t linkageLanes = 8;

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
        if (count > 0x40000000U) throw std::length_error("too many points for 32-bit node numbers");
        return points;
    }

public:
    CentroidLinkageRun(const double* points, std::size_t count, std::size_t dimension)
        : points_(checkedCount(points, count)),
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
        for (std::size_t i = 0; i < successor_.size(); ++i) {
            successor_[i] = static_cast<std::int32_t>(i + 1);
            predecessor_[i] = static_cast<std::int32_t>(i) - 1;
        }
        start_ = 0;

        for (std::int32_t i = 1; i < count; ++i) {
            double best = std::numeric_limits<double>::infinity();
            std::int32_t bestNode = 0;
            std::array<std::int32_t, linkageLanes> group{};
            std::array<double, linkageLanes> found{};
            for (std::int32_t j = 0; j < i; j += static_cast<std::int32_t>(linkageLanes)) {
                const auto lanes = static_cast<std::size_t>(std::min<std::int32_t>(i - j, linkageLanes));
                for (std::size_t k = 0; k < lanes; ++k) group[k] = j + static_cast<std::int32_t>(k);
                distances(i, group.data(), lanes, found.data());
                for (std::size_t k = 0; k < lanes; ++k) {
                    if (found[k] < best) {
                        best = found[k];
                        bestNode = group[k];
                    }
                }
            }
            candidate_[static_cast<std::size_t>(i)] = bestNode;
            candidateDistance_[static_cast<std::size_t>(i)] = best;
        }

        heapSize_ = count_ - 1;
        for (std::size_t p = 0; p < heapSize_; ++p) {
            heapNodes_[p] = static_cast<std::int32_t>(p + 1);
            heapIndex_[p + 1] = p;
        }
        for (std::size_t p = heapSize_ / 2; p-- > 0;) siftDown(p);

        const std::int32_t last = 2 * count - 2;
        for (std::int32_t j = count; j <= last; ++j) {
            std::int32_t first = heapNodes_[0];
            while (!active(candidate_[static_cast<std::size_t>(first)])) {
                refreshCandidate(first);
                siftDown(heapIndex_[static_cast<std::size_t>(first)]);
                first = heapNodes_[0];
            }
            const std::int32_t second = candidate_[static_cast<std::size_t>(first)];
            removeFromList(first);
            removeFromList(second);
            records_.push_back({first, second, candidateDistance_[static_cast<std::size_t>(first)]});
            if (j == last) break;

            makeCentroid(j, first, second);
            refreshCandidate(j);
            heapRemove(std::max(second, start_));
            heapReplace(first, j);
        }
    }

    void write(double* linkage) const {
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
        if (lanes < linkageLanes) {
            for (std::size_t lane = 0; lane < lanes; ++lane) out[lane] = distance(target, nodes[lane]);
            return;
        }
        const double* x = row(target);
        std::array<const double*, linkageLanes> y{};
        for (std::size_t lane = 0; lane < linkageLanes; ++lane) y[lane] = row(nodes[lane]);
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
        std::int32_t best = start_;
        double bestDistance = distance(start_, node);
        std::array<std::int32_t, linkageLanes> group{};
        std::array<double, linkageLanes> found{};
        std::int32_t k = successor_[static_cast<std::size_t>(start_)];
        while (k < node) {
            std::size_t lanes = 0;
            for (; lanes < linkageLanes && k < node; ++lanes, k = successor_[static_cast<std::size_t>(k)]) {
                group[lanes] = k;
            }
            distances(node, group.data(), lanes, found.data());
            for (std::size_t lane = 0; lane < lanes; ++lane) {
                if (found[lane] < bestDistance) {
                    bestDistance = found[lane];
                    best = group[lane];
                }
            }
        }
        candidate_[static_cast<std::size_t>(node)] = best;
        candidateDistance_[static_cast<std::size_t>(node)] = bestDistance;
    }

    void removeFromList(std::int32_t node) {
        const auto index = static_cast<std::size_t>(node);
        const std::int32_t next = successor_[index];
        if (node == start_) {
            start_ = next;
        } else {
            successor_[static_cast<std::size_t>(predecessor_[index])] = next;
        }
        predecessor_[static_cast<std::size_t>(next)] = predecessor_[index];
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
        for (std::size_t d = 0; d < dim_; ++d) out[d] = (x[d] * a + y[d] * b) / total;
        sizes_[static_cast<std::size_t>(node)] = firstSize + secondSize;
    }

    double value(std::size_t position) const {
        return candidateDistance_[static_cast<std::size_t>(heapNodes_[position])];
    }

    void swapPositions(std::size_t p, std::size_t q) {
        std::swap(heapNodes_[p], heapNodes_[q]);
        heapIndex_[static_cast<std::size_t>(heapNodes_[p])] = p;
        heapIndex_[static_cast<std::size_t>(heapNodes_[q])] = q;
    }

    void siftDown(std::size_t p) {
        for (;;) {
            const std::size_t left = 2 * p + 1;
            if (left >= heapSize_) return;
            const std::size_t right = left + 1;
            std::size_t child = 0;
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

    const double* points_;
    std::size_t count_;
    std::size_t dim_;
    std::vector<double> centroids_;
    std::vector<std::int32_t> sizes_;
    std::vector<std::int32_t> candidate_;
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

extern "C" int32_t fastcluster_compute_centroid_linkage(const double* points, uint64_t count, uint64_t dimension,
                                                        double* linkage, uint64_t linkageCapacity) {
    if (points == nullptr || linkage == nullptr) return 1;
    if (count == 0) return 0;
    if (dimension == 0) return 1;
    constexpr uint64_t limit = 0x7FFFFFFF;
    if (count > limit || dimension > limit) return 2;
    if (linkageCapacity < 4 * count - 4) return 3;
    if (count == 1) return 0;
    try {
        CentroidLinkageRun run(points, static_cast<std::size_t>(count), static_cast<std::size_t>(dimension));
        run.run();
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
