/*
 * Cuts text into pieces that fit a cost budget, preferring to cut after whitespace or a break
 * mark. The text becomes grapheme clusters, their costs become prefix sums, and a greedy loop
 * takes the longest run that fits, then backs up to a cut point. The result is index ranges,
 * trimmed of whitespace, which the string version joins into pieces.
 */
#include "ombrisonic/tts/frontend/TextBudgetSplitter.h"

#include "ombrisonic/tts/frontend/Graphemes.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace ombrisonic {
namespace {

// Calls visit(scalar) for each scalar until it returns false; gives false then.
template <typename Visit>
bool everyScalar(const std::string& character, Visit visit) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(character.size());
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(character.data(), i, length, c);
        if (!visit(c)) return false;
    }
    return true;
}

bool isTrimWhitespaceScalar(UChar32 c) {
    // Tab to carriage return and U+0085 are control characters, which the category test below
    // would miss.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isTrimWhitespaceCharacter(const std::string& character) {
    return !character.empty() && everyScalar(character, isTrimWhitespaceScalar);
}

// The splitter's own test: the first scalar has the White_Space property.
bool isSplitWhitespaceCharacter(const std::string& character) {
    if (character.empty()) return false;
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(character.data(), i, static_cast<int32_t>(character.size()), c);
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0;
}

}  // namespace

// An entry is compared with a whole grapheme cluster, so a mark that carries a combining character
// does not match.
const std::unordered_set<std::string>& chunkBreakCharacters() {
    static const std::unordered_set<std::string> characters{",", ".", ";", ":", "!", "?", "\u2026", "\u2014", "/"};
    return characters;
}

std::optional<CharacterRange> trimWhitespaceRange(std::size_t start, std::size_t end,
                                                  std::span<const std::string> characters) {
    while (start < end && isTrimWhitespaceCharacter(characters[start])) ++start;
    // Nothing but whitespace gives no range, so callers get no empty pieces.
    if (start >= end) return std::nullopt;
    while (end > start && isTrimWhitespaceCharacter(characters[end - 1])) --end;
    return CharacterRange{start, end};
}

std::vector<CharacterRange> splitCharactersWithinBudget(std::span<const std::string> characters, int budget,
                                                        const std::unordered_set<std::string>& breakCharacters,
                                                        const CharacterCost& cost) {
    const std::size_t count = characters.size();
    std::vector<std::int64_t> prefix(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t c = 1;
        // A cost below one counts as one, so the prefix sums rise strictly.
        if (cost) c = std::max(cost(characters[i]), 1);
        prefix[i + 1] = prefix[i] + c;
    }
    const auto limit = static_cast<std::int64_t>(budget);
    std::vector<CharacterRange> ranges;
    auto appendTrimmed = [&](std::size_t start, std::size_t end) {
        if (auto range = trimWhitespaceRange(start, end, characters)) ranges.push_back(*range);
    };
    if (prefix[count] - prefix[0] <= limit) {
        appendTrimmed(0, count);
        return ranges;
    }
    auto isCutPoint = [&](const std::string& character) {
        return isSplitWhitespaceCharacter(character) ||
               (!breakCharacters.empty() && breakCharacters.contains(character));
    };

    std::size_t g = 0;
    while (g < count && isSplitWhitespaceCharacter(characters[g])) ++g;
    while (g < count && prefix[count] - prefix[g] > limit) {
        // The scan for i needs no bounds check: the loop condition says the remainder exceeds the
        // limit, so it stops before count.
        std::size_t i = g;
        while (prefix[i + 1] - prefix[g] <= limit) ++i;
        // A single character dearer than the budget still forms its own piece; otherwise g would
        // not advance and the loop would not end.
        std::size_t e = i == g ? g + 1 : i;
        // Searches backwards for the last cut point, which stays in the left piece. With "hello
        // world" and a budget of 8, e starts at 8, the space at 5 moves it to 6, and trimming
        // gives 0 to 5. Without a cut point the word is split at the budget.
        for (std::size_t j = e - 1; j > g; --j) {
            if (isCutPoint(characters[j])) {
                e = j + 1;
                break;
            }
        }
        appendTrimmed(g, e);
        g = e;
        while (g < count && isSplitWhitespaceCharacter(characters[g])) ++g;
    }
    if (g < count) appendTrimmed(g, count);
    return ranges;
}

std::vector<std::string> splitTextWithinBudget(std::string_view text, int budget,
                                               const std::unordered_set<std::string>& breakCharacters) {
    const auto characters = graphemeClusters(text);
    // The budget counts Unicode scalars while cuts fall between clusters, so an emoji made of
    // several scalars costs more than one but stays whole.
    const auto ranges = splitCharactersWithinBudget(characters, budget, breakCharacters, [](const std::string& c) {
        return static_cast<int>(unicodeScalarCount(c));
    });
    std::vector<std::string> pieces;
    pieces.reserve(ranges.size());
    for (const auto& range : ranges) {
        std::string piece;
        for (std::size_t k = range.start; k < range.end; ++k) piece += characters[k];
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

}  // namespace ombrisonic
