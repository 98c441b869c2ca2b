/*
 * Pins the rules that split subword pieces into words, using short literal lists and exact
 * expected values. The first tests fix where a word opens, where it ends and how its text is
 * normalised. The later ones cover operations on whole lists, such as collecting words with their
 * values, finding the last word start and judging a leading continuation. The tests share only the
 * marker constant, so they can run in any order.
 */
#include "ombrisonic/asr/WordPieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrisonic {
namespace word_pieces_tests {

using Pieces = std::vector<std::string>;
const std::string M = "\u2581";  // word marker

// A prefixed piece opens a word if it has no content or starts with something other than
// punctuation. A lone joiner also opens one, but only when an unprefixed piece follows.
TEST(WordPiecesTest, WordStartPieces) {
    struct Case {
        Pieces pieces;
        std::int64_t index;
        bool expected;
    };
    const std::vector<Case> cases{
        {{M + "the"}, 0, true},
        {{M}, 0, true},                       // empty content still opens a word
        {{M + "'", "s"}, 0, true},            // prefixed joiner before a word piece
        {{M + ","}, 0, false},                // prefixed punctuation
        {{M + "'", M + "s"}, 0, false},       // joiner before a prefixed piece
        {{M + "'"}, 0, false},                // joiner with nothing after it
        {{"cat"}, 0, false},                  // unprefixed
        {{" the"}, 0, true},                  // a space prefix counts like the marker
        {{""}, 0, false},                     // missing vocabulary entry
        {{M + "the"}, 3, false},              // outside the list
    };
    // The failure message reads pieces.front(), so each case needs at least one piece, even if
    // that piece is empty.
    for (const Case& c : cases) {
        EXPECT_EQ(isWordStartPiece(c.pieces, c.index), c.expected) << c.pieces.front() << " @" << c.index;
    }
}

// The result is one past the word's last piece. A joiner belongs to the word only when an
// unprefixed piece follows: "don", "'", "t" ends at 3, while "rock", "-" ends at 1 because "and"
// carries the marker.
TEST(WordPiecesTest, WordEndIndex) {
    EXPECT_EQ(wordEndIndex(Pieces{M + "don", "'", "t", M + "go"}, 0), 3);
    EXPECT_EQ(wordEndIndex(Pieces{M + "rock", "-", M + "and"}, 0), 1);
    EXPECT_EQ(wordEndIndex(Pieces{M + "end", "."}, 0), 1);
    EXPECT_EQ(wordEndIndex(Pieces{M + "sa", "t"}, 0), 2);
    EXPECT_EQ(wordEndIndex(Pieces{M + "sa"}, 0), 1);  // start is the last index
}

TEST(WordPiecesTest, NormalizedWordText) {
    EXPECT_EQ(normalizedWordText(Pieces{M + "Don", "\u2019", "t"}), "don't");
    EXPECT_EQ(normalizedWordText(Pieces{M + "Hello", "!"}), "hello");
    EXPECT_EQ(normalizedWordText(Pieces{M}), "");
    EXPECT_EQ(normalizedWordText(Pieces{"."}), "");
    EXPECT_EQ(normalizedWordText(Pieces{M + "\u00C9T\u00C9"}), "\u00E9t\u00E9");  // non-ASCII lower-casing
}

TEST(WordPiecesTest, FirstWordPiecesSkipsLeadingContinuation) {
    EXPECT_EQ(firstWordPieces(Pieces{"ing", M + "don", "'", "t", M + "go"}), (Pieces{M + "don", "'", "t"}));
    EXPECT_TRUE(firstWordPieces(Pieces{"ing", "s"}).empty());
}

// The limit counts pieces, not words: with 2, the second word stops at "b" and never takes its
// "c". Each word carries the value of its first piece, so "bc" keeps 7 and not 9.
TEST(WordPiecesTest, CollectWordsRespectsLimit) {
    const Pieces pieces{M + "a", M + "b", "c"};
    const std::vector<std::int64_t> values{5, 7, 9};
    EXPECT_EQ(collectWords(pieces, values, 3), (std::vector<SeamWord>{{"a", 5, 0}, {"bc", 7, 1}}));
    EXPECT_EQ(collectWords(pieces, values, 2), (std::vector<SeamWord>{{"a", 5, 0}, {"b", 7, 1}}));
    EXPECT_TRUE(collectWords(pieces, values, 0).empty());
    // The shorter of pieces and values bounds the scan.
    EXPECT_EQ(collectWords(pieces, std::vector<std::int64_t>{5}, 3), (std::vector<SeamWord>{{"a", 5, 0}}));
}

// The distance rule compares twice the edit distance with the longer length: "a" and "an" pass
// with 2 <= 2, "cat" and "dog" fail with 6 > 3.
TEST(WordPiecesTest, WordsAreSimilar) {
    struct Case {
        std::string a, b;
        bool expected;
    };
    const std::vector<Case> cases{
        {"sat", "sa", true},   // prefix rule
        {"cat", "car", true},  // 2 x 1 <= 3
        {"a", "an", true},     // distance rule only
        {"cat", "dog", false},
        {"", "a", false},
        {"a", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(wordsAreSimilar(c.a, c.b), c.expected) << c.a << "/" << c.b;
}

TEST(WordPiecesTest, FirstContentCharacter) {
    EXPECT_EQ(firstContentCharacter(M + M + " x"), "x");
    EXPECT_EQ(firstContentCharacter("\u65E5\u672C"), "\u65E5");
    EXPECT_EQ(firstContentCharacter("e\u0301t"), "e\u0301");  // a whole character, not one scalar
    EXPECT_EQ(firstContentCharacter("<unk>"), std::nullopt);
    EXPECT_EQ(firstContentCharacter(M), std::nullopt);
}

// A marked piece at index 0 alone gives no last word start, whereas the trailing variant falls
// back to 0 for the same list.
TEST(WordPiecesTest, LastAndTrailingWordStart) {
    EXPECT_EQ(lastWordStartIndex(Pieces{M + "the", M + "cat", M + "sa", "t"}), 2);
    EXPECT_EQ(lastWordStartIndex(Pieces{M + "hello", "world"}), std::nullopt);
    EXPECT_EQ(lastWordStartIndex(Pieces{}), std::nullopt);

    const Pieces pieces{M + "the", M + "cat", M + "sa", "t"};
    EXPECT_EQ(trailingWordStartIndex(pieces, std::vector<std::int64_t>{}, std::nullopt), 2);
    EXPECT_EQ(trailingWordStartIndex(Pieces{M + "hello", "world"}, {}, AsrModelVersion::v3), 0);
    // No piece here has a marker, so the values decide. Their gaps are 7, 10 and 5, and the
    // expected start is index 2, just after the gap of 10. Two values for four pieces give 0.
    const Pieces ja{"a", "b", "c", "d"};
    EXPECT_EQ(trailingWordStartIndex(ja, std::vector<std::int64_t>{3, 10, 20, 25}, AsrModelVersion::tdtJa), 2);
    EXPECT_EQ(trailingWordStartIndex(ja, std::vector<std::int64_t>{3, 10}, AsrModelVersion::tdtJa), 0);
}

// Empty and "<unk>" pieces are passed over, so "ing" decides the first case; a list holding
// nothing else is no continuation.
TEST(WordPiecesTest, StartsWithWordContinuation) {
    EXPECT_TRUE(startsWithWordContinuation(Pieces{"", "<unk>", "ing"}, AsrModelVersion::v3));
    EXPECT_FALSE(startsWithWordContinuation(Pieces{M + "the", "cat"}, AsrModelVersion::v3));
    EXPECT_FALSE(startsWithWordContinuation(Pieces{"ing"}, AsrModelVersion::tdtJa));
    EXPECT_FALSE(startsWithWordContinuation(Pieces{"", "<unk>"}, std::nullopt));
}

TEST(WordPiecesTest, PunctuationOnlyPieces) {
    EXPECT_TRUE(isPunctuationOnlyPiece(M + ","));
    EXPECT_TRUE(isPunctuationOnlyPiece("\u3002"));
    EXPECT_FALSE(isPunctuationOnlyPiece(M));
    EXPECT_FALSE(isPunctuationOnlyPiece("a."));
    EXPECT_FALSE(containsNonPunctuation(""));
    EXPECT_TRUE(containsNonPunctuation("?!x"));
}

}  // namespace word_pieces_tests
}  // namespace ombrisonic
