#pragma once
// Unicode services of the two Chatterbox tokenizers, over ICU.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ombrisonic::chatterbox_text {

// A compiled pattern; matches are found over UTF-16, as the pattern engine counts.
class SplitPattern {
public:
    explicit SplitPattern(const std::string& pattern);  // throws std::runtime_error on a bad pattern
    ~SplitPattern();
    SplitPattern(const SplitPattern&) = delete;
    SplitPattern& operator=(const SplitPattern&) = delete;

    // Every match in order, as UTF-8.
    std::vector<std::string> matches(std::string_view text) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

// Decodes UTF-8 into scalars (ill-formed input reads as U+FFFD).
std::u32string scalars(std::string_view text);
std::string utf8(std::u32string_view scalars);

// Full case mappings in the root locale (lowercasing applies the final-sigma context).
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
std::string nfkd(std::string_view text);
bool isLowercase(char32_t scalar);
bool isWhiteSpace(char32_t scalar);

// Pieces between separator runs, joined with single spaces.
std::string collapseSeparators(std::string_view text, const std::function<bool(char32_t)>& isSeparator);
// Literal replacement of every occurrence.
std::string replaceAll(std::string text, std::string_view find, std::string_view with);

using MergeRanks = std::unordered_map<std::string, std::int64_t>;
// Merges the lowest-ranked adjacent pair (leftmost on ties), one occurrence per
// pass, until no pair has a rank or one symbol is left.
std::vector<std::string> mergeByRank(std::vector<std::string> symbols, const MergeRanks& ranks);

}  // namespace ombrisonic::chatterbox_text
