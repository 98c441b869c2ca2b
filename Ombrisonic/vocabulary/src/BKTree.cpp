/*
 * Indexes vocabulary terms by edit distance and finds those within a given distance of a query.
 * Each node keeps its children under their distance to it, as positions in one shared node list,
 * and the search uses these distances to skip whole branches.
 */
#include "ombrisonic/vocabulary/BKTree.h"

#include "Utf8Text.h"

#include "ombrisonic/foundation/StringUtils.h"

#include <algorithm>

namespace ombrisonic {

BKTree::BKTree(const std::vector<CustomVocabularyTerm>& terms) : termCount_(static_cast<std::int64_t>(terms.size())) {
    nodes_.reserve(terms.size());
    // Iterative insertion builds the same tree as grouping by distance recursively,
    // without recursion depth growing with the vocabulary.
    for (const auto& term : terms) {
        const auto added = nodes_.size();
        nodes_.push_back({term, term.textLowercased(), {}});
        if (added == 0) continue;
        std::size_t at = 0;
        for (;;) {
            const auto distance = static_cast<std::int64_t>(
                StringUtils::levenshteinDistance(nodes_[added].normalizedText, nodes_[at].normalizedText));
            // If a child already sits at this distance, the new term moves down to it and is
            // compared again. A repeated term ends up below its twin at distance 0, so both are
            // kept.
            const auto [child, inserted] = nodes_[at].children.try_emplace(distance, added);
            if (inserted) break;
            at = child->second;
        }
    }
}

std::vector<BKTree::SearchResult> BKTree::search(const std::string& query, std::int64_t maxDistance) const {
    std::vector<SearchResult> results;
    if (nodes_.empty()) return results;
    const auto lowered = vocabtext::lowercased(query);
    std::vector<std::size_t> stack{0};
    while (!stack.empty()) {
        const auto& node = nodes_[stack.back()];
        stack.pop_back();
        const auto d = static_cast<std::int64_t>(StringUtils::levenshteinDistance(lowered, node.normalizedText));
        if (d <= maxDistance) results.push_back({node.term, node.normalizedText, d});
        // By the triangle inequality a match can only lie under edges from d - maxDistance to d +
        // maxDistance: with d = 5 and a limit of 2, edges 3 to 7.
        const auto low = std::max<std::int64_t>(0, d - maxDistance);
        for (auto child = node.children.lower_bound(low);
             child != node.children.end() && child->first <= d + maxDistance; ++child)
            stack.push_back(child->second);
    }
    // Matches come in traversal order, not sorted by distance.
    return results;
}

}  // namespace ombrisonic
