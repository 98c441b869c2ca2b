/*
 * Checks the splitter that cuts text into pieces whose cost stays within a budget, working on
 * grapheme clusters so that no visible character is torn apart. Text is first turned into
 * clusters, then into half-open index ranges, and splitPlain joins those ranges back into strings
 * that are easy to compare. White space and an optional set of break characters are the preferred
 * places to cut; where neither fits, the cut falls at the budget.
 */
#include "ombrisonic/tts/frontend/Graphemes.h"
#include "ombrisonic/tts/frontend/TextBudgetSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrisonic {
namespace {

const std::unordered_set<std::string> kNoBreaks;

// With an empty cost function each character counts as one, so the budget is a number of clusters
// here. Text between two ranges, the trimmed white space, does not show up in the result.
std::vector<std::string> splitPlain(const std::string& text, int budget,
                                    const std::unordered_set<std::string>& breaks, const CharacterCost& cost = {}) {
    const auto characters = graphemeClusters(text);
    std::vector<std::string> pieces;
    for (const auto& range : splitCharactersWithinBudget(characters, budget, breaks, cost)) {
        std::string piece;
        for (std::size_t i = range.start; i < range.end; ++i) piece += characters[i];
        pieces.push_back(piece);
    }
    return pieces;
}

TEST(TextBudgetSplitterTest, Table) {
    struct Row {
        const char* text;
        int budget;
        bool breaks;
        std::vector<std::string> expected;
    };
    // A break character stays at the end of its piece: "ab,cdefgh" with budget 5 is cut after the
    // comma, and the six letters left are cut hard into five and one. A comma in first place is no
    // cut point, so ",abcdefg" with budget 4 gives ",abc".
    const Row rows[] = {
        {"", 10, true, {}},
        {"  \n \t ", 10, true, {}},
        {"  hello world \n", 20, true, {"hello world"}},
        {"aaaa bbbb cccc", 10, false, {"aaaa bbbb", "cccc"}},
        {"ab,cdefgh", 5, true, {"ab,", "cdefg", "h"}},
        {",abcdefg", 4, true, {",abc", "defg"}},
        // Without break characters only white space is a soft cut.
        {"ab,cdefgh", 5, false, {"ab,cd", "efgh"}},
        {"   lead trail  ", 6, true, {"lead", "trail"}},
        // The scan stops at the last cut point that fits.
        {"one. two three", 9, true, {"one. two", "three"}},
        {"one two.three", 9, true, {"one two.", "three"}},
        {"a\u2026bcdef", 4, true, {"a\u2026", "bcde", "f"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(splitPlain(row.text, row.budget, row.breaks ? chunkBreakCharacters() : kNoBreaks), row.expected);
    }
}

TEST(TextBudgetSplitterTest, ExactRangesForTheSpaceCut) {
    const auto characters = graphemeClusters("aaaa bbbb cccc");
    const auto ranges = splitCharactersWithinBudget(characters, 10, kNoBreaks);
    // The space at index 9 belongs to neither range, and the ends are exclusive.
    EXPECT_EQ(ranges, (std::vector<CharacterRange>{{0, 9}, {10, 14}}));
}

TEST(TextBudgetSplitterTest, CostsAboveTheBudgetAndBelowOne) {
    // "X" costs 10, "z" costs 0 (counts as 1).
    const CharacterCost cost = [](const std::string& c) { return c == "X" ? 10 : (c == "z" ? 0 : 1); };
    // "X" costs more than the whole budget and can't be divided, so it gets a piece of its own,
    // and the text around it is split as usual.
    EXPECT_EQ(splitPlain("abXcd", 3, kNoBreaks, cost), (std::vector<std::string>{"ab", "X", "cd"}));
    // With a cost of 0 taken literally the budget would never be used up, and all five would land
    // in one piece.
    EXPECT_EQ(splitPlain("zzzzz", 3, kNoBreaks, cost), (std::vector<std::string>{"zzz", "zz"}));
    EXPECT_EQ(splitPlain("X", 3, kNoBreaks, cost), (std::vector<std::string>{"X"}));
}

// Every piece takes at least one character whatever the budget, so the split moves forward and
// ends.
TEST(TextBudgetSplitterTest, NonPositiveBudgetStillEnds) {
    EXPECT_EQ(splitPlain("ab c", 0, kNoBreaks), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(splitPlain("ab", -3, kNoBreaks), (std::vector<std::string>{"a", "b"}));
}

TEST(TextBudgetSplitterTest, GraphemeClustersAreCharacters) {
    // "e" + combining acute is one character; the family emoji is one character of seven scalars.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    ASSERT_EQ(graphemeClusters("e\u0301" + family).size(), 2u);
    // Four people and three joiners make seven scalars.
    EXPECT_EQ(unicodeScalarCount(family), 7u);
    EXPECT_EQ(splitPlain("e\u0301e\u0301e\u0301", 2, kNoBreaks),
              (std::vector<std::string>{"e\u0301e\u0301", "e\u0301"}));
    // Scalar cost: the emoji (7) exceeds a budget of 5 and stands alone.
    EXPECT_EQ(splitTextWithinBudget("ab " + family + " cd", 5, chunkBreakCharacters()),
              (std::vector<std::string>{"ab", family, "cd"}));
}

TEST(TextBudgetSplitterTest, TrimWhitespaceRange) {
    const std::vector<std::string> characters{" ", "\u2028", "a", "\u00A0", "b", "\r\n", "\u0085"};
    // Indexes 0, 1, 5 and 6 are trimmed, with "\r\n" as one character. The no-break space at 3
    // stays, because only the ends are looked at.
    EXPECT_EQ(trimWhitespaceRange(0, characters.size(), characters), (CharacterRange{2, 5}));
    // Nothing but white space gives no range at all, the same answer as for the empty range below.
    EXPECT_EQ(trimWhitespaceRange(0, 2, characters), std::nullopt);
    EXPECT_EQ(trimWhitespaceRange(3, 3, characters), std::nullopt);
    // Zero-width space is no whitespace here.
    const std::vector<std::string> zeroWidth{"\u200B"};
    EXPECT_EQ(trimWhitespaceRange(0, 1, zeroWidth), (CharacterRange{0, 1}));
}

TEST(TextBudgetSplitterTest, BreakCharacters) {
    const auto& breaks = chunkBreakCharacters();
    // The size together with the nine lookups fixes the set exactly: an added character fails
    // here, a replaced one below.
    EXPECT_EQ(breaks.size(), 9u);
    for (const char* c : {",", ".", ";", ":", "!", "?", "\u2026", "\u2014", "/"}) EXPECT_TRUE(breaks.contains(c)) << c;
}

}  // namespace
}  // namespace ombrisonic
