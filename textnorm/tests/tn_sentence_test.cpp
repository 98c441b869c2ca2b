// The written-to-spoken sentence loop on stand-in chains, so each rule of the
// loop is seen apart from what the real classes happen to convert.

#include "tn_sentence.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace textnorm {
namespace {

// One known span and its replacement. The table case "longest span wins" is the one that sets its
// own priorities, 100 for "a" against 60 for "a b", to show that length is settled before
// priority.
struct Row {
    std::string span;
    std::string spoken;
    std::uint8_t priority = 70;
};

// A chain that knows a fixed list of spans and records every span it was asked.
struct FakeChain {
    std::vector<Row> rows;
    // A pointer, so the const call operator can still append to the test's own vector; null
    // switches recording off.
    std::vector<std::string>* asked = nullptr;

    std::optional<TnMatch> operator()(std::string_view span) const {
        // Recorded before the lookup, so spans that find no row are logged too.
        if (asked) asked->emplace_back(span);
        // The first row with an exactly equal span wins; nothing is trimmed or case-folded here.
        for (const Row& row : rows) {
            if (row.span == span) return TnMatch{row.spoken, row.priority};
        }
        return std::nullopt;
    }
};

std::string run(std::string_view text, std::uint64_t max_span, std::vector<Row> rows) {
    return run_tn_sentence(text, max_span, FakeChain{std::move(rows)});
}

// A mark is a token of its own, so "in 2020, we" has four tokens. "2020," matches first there, but
// "2020" alone gives the same words, so the comma stays in the sentence; where "2020," gives
// "twenty twenty comma" the mark is consumed. A replacement ending in a full stop swallows a
// single full stop directly after it ("Dr." gives "doctor."), but not two, nor one after a space
// or a copied token.
TEST(TnSentence, Table) {
    const struct {
        const char* name;
        const char* text;
        std::uint64_t max_span;
        std::vector<Row> rows;
        const char* expected;
    } cases[] = {
        {"blank", " \t\n ", 16, {}, ""},
        {"white space collapses", "  a \t b\n\nc  ", 16, {}, "a b c"},
        {"single token", "a", 16, {{"a", "A"}}, "A"},
        {"longest span wins", "a b c", 16, {{"a", "X", 100}, {"a b", "AB", 60}}, "AB c"},
        {"span 0 counts as 1", "a b", 0, {{"a b", "AB"}, {"a", "A"}, {"b", "B"}}, "A B"},
        {"limit caps the span", "a b c", 2, {{"a b c", "ABC"}, {"a b", "AB"}}, "AB c"},
        {"unchanged is no replacement", "a b", 16, {{"a b", "a b"}, {"a", "A"}}, "A b"},
        {"blank result is no replacement", "a b", 16, {{"a b", " \t"}, {"b", "B"}}, "a B"},
        {"result kept untrimmed", "a b", 16, {{"a", "x "}}, "x  b"},
        {"punctuation is its own token", "see 5, now", 16, {{"5", "five"}}, "see five, now"},
        {"comma given back", "in 2020, we", 16, {{"2020,", "twenty twenty"}, {"2020", "twenty twenty"}},
         "in twenty twenty, we"},
        {"comma kept when the text differs", "in 2020, we", 16,
         {{"2020,", "twenty twenty comma"}, {"2020", "twenty twenty"}}, "in twenty twenty comma we"},
        {"only after a digit", "in ab, we", 16, {{"ab,", "AB"}, {"ab", "AB"}}, "in AB we"},
        // Only a mark right after the number goes back; "!" follows "?".
        {"mark after a mark stays", "x 5?! y", 16, {{"5?!", "five"}, {"5?", "five"}, {"5", "five"}},
         "x five y"},
        {"full stop after a replacement is dropped", "Dr. went", 16, {{"Dr", "doctor."}}, "doctor. went"},
        {"two full stops are kept", "Dr.. went", 16, {{"Dr", "doctor."}}, "doctor... went"},
        {"full stop after a space is kept", "Dr . went", 16, {{"Dr", "doctor."}}, "doctor. . went"},
        {"flag cleared by a copied token", "Dr x.", 16, {{"Dr", "doctor."}}, "doctor. x."},
        {"split punctuation rejoins", "z.B. heute", 16, {{"z.B.", "zum beispiel"}}, "zum beispiel heute"},
        {"backtick pair", "``hi''", 16, {}, "\"hi''"},
        {"three backticks", "```x", 16, {}, "\"`x"},
        {"backticks before matching", "``5", 16, {{"\"5", "quote five"}}, "quote five"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.text, c.max_span, c.rows), c.expected) << c.name;
    }
}

// The log fixes the search order: from "a" the ends shrink from three tokens to one, and after
// that replacement the search starts again at "b", then at "c".
TEST(TnSentence, TriesEveryEndLongestFirst) {
    std::vector<std::string> asked;
    const FakeChain chain{{{"a", "A"}}, &asked};
    EXPECT_EQ(run_tn_sentence("a b c", 16, chain), "A b c");
    const std::vector<std::string> expected = {"a b c", "a b", "a", "b c", "b", "c"};
    EXPECT_EQ(asked, expected);
}

// Once "a b" changes, the shorter "a" is not asked although it has a row, and the search resumes
// at "c", past both replaced tokens.
TEST(TnSentence, StopsAtTheLongestChangedSpan) {
    std::vector<std::string> asked;
    const FakeChain chain{{{"a b", "AB"}, {"a", "A"}}, &asked};
    EXPECT_EQ(run_tn_sentence("a b c", 16, chain), "AB c");
    const std::vector<std::string> expected = {"a b c", "a b", "c"};
    EXPECT_EQ(asked, expected);
}

// Log for capital_a, a plain function that cannot hold a pointer of its own as FakeChain does. It
// must point at a live vector before capital_a runs, which writes through it unchecked.
std::vector<std::string>* g_asked = nullptr;

std::optional<std::string> capital_a(std::string_view span) {
    g_asked->emplace_back(span);
    if (span == "a") return std::string("A");
    return std::nullopt;
}

// A reach is an end index one past the last token offered, so start + 1 allows just the token at
// start.
std::size_t one_token(const tn::SpanTokens&, std::size_t start, std::size_t) {
    return start + 1;
}

// Counts words, not tokens, so a span may hold more tokens than two: "x, y" has three.
std::size_t two_words(const tn::SpanTokens& tokens, std::size_t start, std::size_t last) {
    return tokens.after_words(start, 2, last);
}

// Same text and limit as TriesEveryEndLongestFirst, but three spans are asked instead of six,
// because the reach cuts the ends before the class's function is called.
TEST(TnSentence, ClassesAreOfferedOnlySpansWithinTheirReach) {
    std::vector<std::string> asked;
    g_asked = &asked;
    const tn::TnClass one[] = {{capital_a, 70, one_token}};
    EXPECT_EQ(run_tn_sentence("a b c", 16, one), "A b c");
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "c"}));

    // A word is a run of glued tokens: "x," is one word.
    asked.clear();
    const tn::TnClass words[] = {{capital_a, 70, two_words}};
    // From "x" two words end after "y", so the full text is never offered. From the comma, what is
    // left of the first word counts as a word, so ", y" is the longest span there.
    EXPECT_EQ(run_tn_sentence("x, y z", 16, words), "x, y z");
    EXPECT_EQ(asked, (std::vector<std::string>{"x, y", "x,", "x", ", y", ",", "y z", "y", "z"}));
    // The vector dies with this test, so the global must not keep its address.
    g_asked = nullptr;
}

// Adding UINT64_MAX to start 1 would wrap to 0 in 64 bits, so the limit has to be cut to the
// remaining tokens before it serves as an end index.
TEST(TnSentence, HugeLimitIsClampedToTheTokens) {
    std::vector<std::string> asked;
    const FakeChain chain{{}, &asked};
    EXPECT_EQ(run_tn_sentence("a b", UINT64_MAX, chain), "a b");
    const std::vector<std::string> expected = {"a b", "a", "b"};
    EXPECT_EQ(asked, expected);
}

// Pairs are taken from the left without overlap: four backticks make two quotes, while a lone
// backtick stays.
TEST(TnSentence, BacktickHelper) {
    EXPECT_EQ(tn::replace_backtick_quotes("``a``"), "\"a\"");
    EXPECT_EQ(tn::replace_backtick_quotes("`a`"), "`a`");
    EXPECT_EQ(tn::replace_backtick_quotes("````"), "\"\"");
    EXPECT_EQ(tn::replace_backtick_quotes(""), "");
}

}  // namespace
}  // namespace textnorm
