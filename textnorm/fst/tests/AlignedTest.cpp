/*
 * Checks the aligned form of normalization, which returns the text together with a record for a
 * token's input, output, class and place. The first tests run whole language grammars, and the
 * middle ones feed hand-built classifiers to the driver to reach cases that ordinary text does
 * not. The last two look separately at how a token gets its class and at what counts as a word
 * character.
 */
#include <gtest/gtest.h>

#include "Driver.h"
#include "TokenParser.h"
#include "EmbeddedGrammars.h"
#include "GrammarBytes.h"
#include "textnorm/fst/Normalize.h"

namespace textnorm::fst {
namespace {

AlignedSpan span(std::string input, std::string output, SpanKind kind, std::size_t start, std::size_t end,
                 std::string key = {}) {
    return {std::move(input), std::move(output), SpanClass{kind, std::move(key)}, start, end};
}

TEST(Aligned, SpansCoverTheTokensOfTheInput) {
    struct Case {
        const char* input;
        const char* text;
        std::vector<AlignedSpan> spans;
    };
    // Spaces belong to no span. In the last case "a" sits at byte 2 and "b" at byte 6, though the
    // text has a single space between them.
    const Case cases[] = {
        {"I have 12 apples.",
         "I have twelve apples.",
         {span("I", "I", SpanKind::word, 0, 1), span("have", "have", SpanKind::word, 2, 6),
          span("12", "twelve", SpanKind::cardinal, 7, 9), span("apples.", "apples.", SpanKind::word, 10, 17)}},
        {"(12)",
         "(twelve)",
         {span("(", "(", SpanKind::punctuation, 0, 1), span("12", "twelve", SpanKind::cardinal, 1, 3),
          span(")", ")", SpanKind::punctuation, 3, 4)}},
        {"  a   b ", "a b", {span("a", "a", SpanKind::word, 2, 3), span("b", "b", SpanKind::word, 6, 7)}},
    };
    for (const auto& c : cases) {
        auto result = normalize_aligned(c.input, "en");
        ASSERT_TRUE(result) << c.input;
        EXPECT_EQ(result->text, c.text);
        EXPECT_EQ(result->text, normalize_lang(c.input, "en"));
        EXPECT_EQ(result->spans, c.spans) << c.input;
    }
}

TEST(Aligned, MultiByteCharactersKeepWholeSpans) {
    auto result = normalize_aligned("我有12个苹果", "zh");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, "我有 shi er 个苹果");
    // The size is asserted, not just expected, because the lines below index the vector. The
    // Chinese characters take three bytes each in UTF-8, so the spans end at 6, 8 and 17.
    ASSERT_EQ(result->spans.size(), 3u);
    EXPECT_EQ(result->spans[0], span("我有", "我有", SpanKind::word, 0, 6));
    EXPECT_EQ(result->spans[1], span("12", "shi er", SpanKind::cardinal, 6, 8));
    EXPECT_EQ(result->spans[2], span("个苹果", "个苹果", SpanKind::word, 8, 17));
}

TEST(Aligned, EndInsideACharacterMovesBackToItsStart) {
    // The token is written after one byte of the two-byte "é": its end moves back to 0,
    // so it has no input but keeps its record for its output.
    testing::TestFst fst;
    fst.addState();
    // The two paths split the bytes of one character between two tokens, which a grammar working
    // on bytes can do.
    std::int32_t mid = fst.path(0, "\xC3", "tokens { name: \"x\" } ");
    std::int32_t end = fst.path(mid, "\xA9", "tokens { name: \"y\" }");
    fst.states[static_cast<std::size_t>(end)].final = 0.0f;
    auto classifier = testing::load(fst);
    auto result = driver::normalize_aligned(*classifier, en::VERBALIZE.get(), nullptr, "é", " ");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, "x y");
    EXPECT_EQ(result->spans, (std::vector<AlignedSpan>{span("", "x", SpanKind::word, 0, 0),
                                                       span("é", "y", SpanKind::word, 0, 2)}));
}

TEST(Aligned, TokensWithoutInputOrOutputGetNoRecord) {
    // The verbalizer rejects the class `bogus`, so the token has no output, and its input is only
    // a space. The call still succeeds, with empty text.
    auto classifier = testing::constant(" ", R"(tokens { bogus { v: "1" } })");
    auto result = driver::normalize_aligned(*classifier, en::VERBALIZE.get(), nullptr, " ", " ");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->spans.empty());
    EXPECT_EQ(result->text, "");
}

TEST(Aligned, ClassifierWithoutResultGivesNone) {
    auto classifier = testing::constant("a", R"(tokens { name: "a" })");
    // On the same refusal the aligned call returns no value while the plain one hands the input
    // back, so only the aligned caller can tell that nothing was classified.
    EXPECT_FALSE(driver::normalize_aligned(*classifier, en::VERBALIZE.get(), nullptr, "b", " "));
    EXPECT_EQ(driver::normalize(*classifier, en::VERBALIZE.get(), nullptr, "b", " "), "b");
    EXPECT_FALSE(normalize_aligned("", "en"));  // nothing to classify
}

TEST(Aligned, ClassOfAToken) {
    struct Case {
        const char* tokenText;
        const char* input;
        const char* name;
    };
    // A group inside the token gives its key as the class name, even an unfamiliar one such as
    // `weird_key`, and the `preserve_order` flag before it is passed over. A token with only that
    // flag, or one that is a plain string, has no group to name it; with "!" or "?" as input it
    // counts as punctuation.
    const Case cases[] = {
        {R"(tokens { name: "," })", ",", "punctuation"},
        {R"(tokens { name: "a" })", "a", "word"},
        {R"(tokens { name: "a b" })", "a b", "word"},
        {R"(tokens { name: "" })", "", "word"},
        {R"(tokens { name: "٣" })", "٣", "word"},
        {R"(tokens { preserve_order: true money { v: "1" } })", "$1", "money"},
        {R"(tokens { date { d: "1" } })", "1/2", "date"},
        {R"(tokens { weird_key { v: "1" } })", "x", "weird_key"},
        {R"(tokens { preserve_order: true })", "!", "punctuation"},
        {R"(tokens: "x")", "?", "punctuation"},
    };
    for (const auto& c : cases) {
        auto fields = driver::TokenParser(c.tokenText).parse_fields();
        ASSERT_EQ(fields.size(), 1u) << c.tokenText;
        EXPECT_EQ(driver::class_of(fields[0], c.input).name(), c.name) << c.tokenText;
    }
}

TEST(Aligned, WordCharacters) {
    EXPECT_TRUE(driver::has_word_char("a"));
    EXPECT_TRUE(driver::has_word_char("٣"));
    EXPECT_TRUE(driver::has_word_char("Ⅻ"));
    EXPECT_TRUE(driver::has_word_char(" "));
    // The ideographic space counts as a word character. An empty string has none, yet the table
    // above still classes an empty name as a word.
    EXPECT_TRUE(driver::has_word_char("\u3000"));
    EXPECT_FALSE(driver::has_word_char(",.!"));
    EXPECT_FALSE(driver::has_word_char(""));
}

}  // namespace
}  // namespace textnorm::fst
