/*
 * Groups embeddings by agglomerative clustering with centroid linkage. The rows are scaled to unit
 * length, the linkage routine builds the merge tree, ahcCutTree cuts it at the threshold, and the
 * labels are renumbered in order of first appearance.
 */
#include "ombrisonic/diarization/offline/clustering/AHCClustering.h"

#include "NumberText.h"
#include "ombrisonic/diarization/offline/clustering/CentroidLinkage.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace ombrisonic {

namespace {

std::vector<std::int64_t> ahcIdentityLabels(std::size_t n) {
    std::vector<std::int64_t> labels(n);
    for (std::size_t i = 0; i < n; ++i) labels[i] = static_cast<std::int64_t>(i);
    return labels;
}

// Top-down cut: the first node from the root at or below the threshold
// takes its whole subtree as one cluster.
std::vector<std::int64_t> ahcCutTree(const std::vector<double>& linkage, std::size_t n, double threshold) {
    // Leaves are 0 to n - 1 and merge k creates node n + k, so the root is 2n - 2. Each merge has
    // four values in linkage: two children, height and size. This needs n of at least 1.
    const std::size_t nodes = 2 * n - 1;
    std::vector<std::int64_t> left(nodes, -1);
    std::vector<std::int64_t> right(nodes, -1);
    std::vector<double> height(nodes, 0.0);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        left[n + k] = static_cast<std::int64_t>(linkage[4 * k]);
        right[n + k] = static_cast<std::int64_t>(linkage[4 * k + 1]);
        height[n + k] = linkage[4 * k + 2];
    }

    std::vector<std::int64_t> labels(n, -1);
    std::int64_t next = 0;
    std::vector<std::int64_t> stack{static_cast<std::int64_t>(nodes - 1)};
    std::vector<std::int64_t> subtree;
    while (!stack.empty()) {
        const auto node = stack.back();
        stack.pop_back();
        if (node < 0) continue;
        const auto index = static_cast<std::size_t>(node);
        if (index < n) {
            if (labels[index] < 0) labels[index] = next++;
            continue;
        }
        // Centroid linkage can place a child higher than its parent. Testing from the root down
        // still keeps such a subtree whole once an ancestor is within the threshold.
        if (height[index] <= threshold) {
            subtree.assign(1, node);
            while (!subtree.empty()) {
                const auto inner = subtree.back();
                subtree.pop_back();
                if (inner < 0) continue;
                const auto innerIndex = static_cast<std::size_t>(inner);
                if (innerIndex < n) {
                    labels[innerIndex] = next;
                } else {
                    subtree.push_back(left[innerIndex]);
                    subtree.push_back(right[innerIndex]);
                }
            }
            ++next;
        } else {
            stack.push_back(left[index]);
            stack.push_back(right[index]);
        }
    }
    // Leaves the walk did not reach become clusters of their own.
    for (auto& label : labels) {
        if (label < 0) label = next++;
    }
    return labels;
}

}  // namespace

std::vector<std::int64_t> AHCClustering::cluster(const std::vector<std::vector<double>>& embeddings,
                                                 double threshold) const {
    const std::size_t n = embeddings.size();
    if (n == 0) return {};
    const std::size_t d = embeddings.front().size();
    // Without coordinates nothing tells the rows apart, so they share cluster 0.
    if (d == 0) return std::vector<std::int64_t>(n, 0);
    if (n == 1) return {0};

    std::vector<double> matrix(n * d, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& source = embeddings[i];
        double sum = 0.0;
        for (std::size_t k = 0; k < d; ++k) sum += source[k] * source[k];
        // An all-zero row has no direction and stays zero, avoiding a division by zero.
        if (sum > 0) {
            const double scale = 1.0 / std::sqrt(sum);
            for (std::size_t k = 0; k < d; ++k) matrix[i * d + k] = source[k] * scale;
        }
    }

    std::vector<double> linkage(4 * n - 4, 0.0);
    const auto status = fastcluster_compute_centroid_linkage(matrix.data(), n, d, linkage.data(), linkage.size());
    if (status != 0) {
        logger.error("fastcluster failed with status " + std::to_string(static_cast<std::uint32_t>(status)));
        // On failure nothing is merged: each embedding gets its own label.
        return ahcIdentityLabels(n);
    }

    double effective = threshold;
    if (std::isnan(threshold)) {
        logger.warning("Clustering threshold is NaN; disabling AHC merging");
        // At 0.0 only nodes of height zero still join, such as identical rows.
        effective = 0.0;
    } else if (threshold < 0 || threshold > 2) {
        logger.warning("Clustering threshold " + offline_text::shortestDecimal(threshold) +
                       " outside [0, 2]; clamping");
        effective = std::max(std::min(threshold, 2.0), 0.0);
    }

    auto labels = ahcCutTree(linkage, n, effective);
    std::unordered_map<std::int64_t, std::int64_t> renumbered;
    for (auto& label : labels) {
        // The size is read before the insertion, so new labels count up from 0: 2, 0, 2, 1 becomes
        // 0, 1, 0, 2.
        const auto [it, inserted] = renumbered.try_emplace(label, static_cast<std::int64_t>(renumbered.size()));
        label = it->second;
    }
    return labels;
}

}  // namespace ombrisonic
