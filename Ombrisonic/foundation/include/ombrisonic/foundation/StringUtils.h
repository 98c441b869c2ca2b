#pragma once
// Edit distance for the vocabulary matching code. Pure and thread-safe.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string_view>
#include <vector>

namespace ombrisonic::StringUtils {

// Insertions, deletions and substitutions between two element lists.
template <typename T>
std::size_t levenshteinDistance(const std::vector<T>& first, const std::vector<T>& second) {
    if (first.empty()) return second.size();
    if (second.empty()) return first.size();
    // One row of the (first + 1) x (second + 1) table at a time.
    std::vector<std::size_t> previous(second.size() + 1);
    std::vector<std::size_t> current(second.size() + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    for (std::size_t i = 1; i <= first.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= second.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (first[i - 1] == second[j - 1] ? 0 : 1);
            current[j] = std::min({current[j - 1] + 1, previous[j] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[second.size()];
}

// Texts are compared as user-perceived characters (canonically equivalent ones are equal).
std::size_t levenshteinDistance(std::string_view first, std::string_view second);

}  // namespace ombrisonic::StringUtils
