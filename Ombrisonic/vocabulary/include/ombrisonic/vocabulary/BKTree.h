#pragma once
// Burkhard-Keller tree over the lower-cased term texts, keyed by character
// edit distance, for range searches that skip most of the vocabulary.

#include "ombrisonic/vocabulary/CustomVocabularyTerm.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ombrisonic {

class BKTree {
public:
    struct SearchResult {
        CustomVocabularyTerm term;
        std::string normalizedText;
        std::int64_t distance = 0;
    };

    // Inserted one by one in the given order, duplicates included.
    explicit BKTree(const std::vector<CustomVocabularyTerm>& terms);

    bool isEmpty() const { return nodes_.empty(); }
    std::int64_t count() const { return termCount_; }

    // Every term within maxDistance of the lower-cased query, in no defined order.
    std::vector<SearchResult> search(const std::string& query, std::int64_t maxDistance) const;

private:
    struct Node {
        CustomVocabularyTerm term;
        std::string normalizedText;
        std::map<std::int64_t, std::size_t> children;  // distance to this node -> node index
    };
    std::vector<Node> nodes_;  // nodes_[0] is the root
    std::int64_t termCount_ = 0;
};

}  // namespace ombrisonic
