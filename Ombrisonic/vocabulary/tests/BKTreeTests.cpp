/*
 * Tests approximate lookup of vocabulary terms by edit distance in a BKTree. One table pins down
 * the radius, letter case and accents on a few chosen terms, and a larger generated set is
 * compared with a plain scan over the terms. Both go through found(), which sorts the hits so that
 * the order of traversal does not matter.
 */
#include "ombrisonic/vocabulary/BKTree.h"

#include "ombrisonic/foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ombrisonic {
namespace {

std::vector<std::pair<std::string, std::int64_t>> found(const BKTree& tree, const std::string& query,
                                                        std::int64_t maxDistance) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& result : tree.search(query, maxDistance)) out.emplace_back(result.term.text(), result.distance);
    // Pairs sort by text in byte order, capitals first, which is why "Kubernetes" stands before
    // "kubernetes" in the expected lists.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(BKTree, EmptyTree) {
    const BKTree tree({});
    EXPECT_TRUE(tree.isEmpty());
    EXPECT_EQ(tree.count(), 0);
    EXPECT_TRUE(tree.search("anything", 5).empty());
}

TEST(BKTree, SearchTable) {
    // The two spellings of Kubernetes are at distance 0 from each other, as case is ignored. Both
    // must still be stored, hence a count of 7.
    const std::vector<CustomVocabularyTerm> terms{
        CustomVocabularyTerm("Kubernetes"), CustomVocabularyTerm("kubernetes"), CustomVocabularyTerm("Postgres"),
        CustomVocabularyTerm("Kafka"),      CustomVocabularyTerm("Redis"),      CustomVocabularyTerm("Rediss"),
        CustomVocabularyTerm("Café")};
    const BKTree tree(terms);
    EXPECT_FALSE(tree.isEmpty());
    EXPECT_EQ(tree.count(), 7);
    using Found = std::vector<std::pair<std::string, std::int64_t>>;
    // The radius is inclusive: "kubernetis" is one substitution away and is found with 1. A
    // negative radius finds nothing, not even the exact match "redis".
    struct Case {
        std::string query;
        std::int64_t max;
        Found expected;
    } const cases[] = {
        {"KUBERNETES", 0, {{"Kubernetes", 0}, {"kubernetes", 0}}},
        {"kubernetis", 1, {{"Kubernetes", 1}, {"kubernetes", 1}}},
        {"redis", 0, {{"Redis", 0}}},
        {"redis", 1, {{"Redis", 0}, {"Rediss", 1}}},
        {"redis", -1, {}},
        {"kafkaa", 2, {{"Kafka", 1}}},
        {"CAFE\u0301", 0, {{"Café", 0}}},  // canonically equivalent
        {"zzzzzzzzzzzzzzzzzzz", 3, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(tree, c.query, c.max), c.expected) << c.query;

    // Every term is found exactly once with a large enough radius.
    EXPECT_EQ(tree.search("x", 100).size(), terms.size());
}

TEST(BKTree, AgreesWithALinearScan) {
    std::vector<CustomVocabularyTerm> terms;
    for (int i = 0; i < 600; ++i) {
        std::string text;
        // Writes the number in base 5, lowest digit first, with the letters a to e. For i = 0 that
        // is 11, giving "bc"; for i = 1 it is 7930, giving "abcdcc". Different numbers give
        // different words, and each run gets the same ones.
        for (int n = i * 7919 + 11; n > 0; n /= 5) text += static_cast<char>('a' + n % 5);
        terms.emplace_back(text);
    }
    const BKTree tree(terms);
    for (const std::string query : {"abc", "eeeda", "aabbccdd", "Dcbaeb"}) {
        for (std::int64_t max = 0; max <= 3; ++max) {
            std::vector<std::pair<std::string, std::int64_t>> expected;
            for (const auto& term : terms) {
                // The tree folds the case of the query itself, but the plain distance does not, so
                // the scan needs lower case on both sides. "Dcbaeb" is the only query with a
                // capital and is spelled out in lower case here.
                const auto d = static_cast<std::int64_t>(
                    StringUtils::levenshteinDistance(std::string_view(term.textLowercased()),
                                                     std::string_view(query == "Dcbaeb" ? "dcbaeb" : query)));
                if (d <= max) expected.emplace_back(term.text(), d);
            }
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(found(tree, query, max), expected) << query << " " << max;
        }
    }
}

}  // namespace
}  // namespace ombrisonic
