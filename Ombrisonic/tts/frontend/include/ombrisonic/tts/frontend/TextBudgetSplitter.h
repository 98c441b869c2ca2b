#pragma once
// Cuts long texts into pieces a model can take, preferring cuts after
// white space or break characters. Stateless; thread-safe.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ombrisonic {

// A half-open range of character indices.
struct CharacterRange {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const CharacterRange&) const = default;
};

// The preferred cut points of the engines: , . ; : ! ? U+2026 U+2014 /
const std::unordered_set<std::string>& chunkBreakCharacters();

// The cost of one character; values below 1 count as 1.
using CharacterCost = std::function<int(const std::string& character)>;

// Narrows start..end past leading and trailing whitespace characters (every
// scalar a space, line or paragraph separator, U+0009...U+000D or U+0085);
// none when only whitespace remains.
std::optional<CharacterRange> trimWhitespaceRange(std::size_t start, std::size_t end,
                                                  std::span<const std::string> characters);

// Ranges into the characters (grapheme clusters) whose cost is at most the
// budget, each trimmed, cut just after the last whitespace or break character
// that fits, else hard at the budget. A single character costlier than the
// budget forms a range of its own. Without a cost every character costs 1;
// an empty break set means whitespace alone. The budget should be positive.
std::vector<CharacterRange> splitCharactersWithinBudget(std::span<const std::string> characters, int budget,
                                                        const std::unordered_set<std::string>& breakCharacters,
                                                        const CharacterCost& cost = {});

// The text of each range, with a character's Unicode scalars as its cost.
std::vector<std::string> splitTextWithinBudget(std::string_view text, int budget,
                                               const std::unordered_set<std::string>& breakCharacters);

}  // namespace ombrisonic
