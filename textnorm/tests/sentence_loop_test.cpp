#include "textnorm/span_search.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace textnorm {
namespace {

// A converter from a fixed table of span text -> (output, priority).
SpanConverter table(std::map<std::string, SpanConversion> rows) {
    return [rows = std::move(rows)](std::string_view span) -> std::optional<SpanConversion> {
        const auto it = rows.find(std::string(span));
        if (it == rows.end()) return std::nullopt;
        return it->second;
    };
}

std::string english(std::string_view text, const SpanConverter& convert, std::uint64_t limit = 16) {
    return run_sentence_loop(text, limit, convert, SentenceRules{.date_boundary_check = true});
}

std::string plain(std::string_view text, const SpanConverter& convert, std::uint64_t limit = 16) {
    return run_sentence_loop(text, limit, convert, SentenceRules{});
}

const SpanConverter kDeclineAll = [](std::string_view) { return std::optional<SpanConversion>{}; };

TEST(SentenceLoop, CopiesTextNothingConverts) {
    EXPECT_EQ(plain("Hello,   world.", kDeclineAll), "Hello, world.");
    EXPECT_EQ(plain("don't", kDeclineAll), "don't");
    EXPECT_EQ(plain("(hello)world", kDeclineAll), "(hello) world");
    EXPECT_EQ(plain("a\u2013b", kDeclineAll), "a\u2013 b");
    EXPECT_EQ(plain(" \t\n ", kDeclineAll), "");
    EXPECT_EQ(plain("", kDeclineAll), "");
}

TEST(SentenceLoop, LongestSpanWins) {
    const auto convert = table({{"twenty", {"20", 70}}, {"twenty five", {"25", 70}},
                                {"five", {"5", 70}}});
    EXPECT_EQ(english("  I owe twenty five  dollars ", convert), "I owe 25 dollars");
}

TEST(SentenceLoop, SpanLimitBoundsTheSearch) {
    const auto convert = table({{"a b c", {"ABC", 0}}, {"a", {"A", 0}}, {"b c", {"BC", 0}}});
    EXPECT_EQ(plain("a b c", convert, 3), "ABC");
    EXPECT_EQ(plain("a b c", convert, 2), "A BC");
    EXPECT_EQ(plain("a b c", convert, 1), "A b c");
    EXPECT_EQ(plain("a b c", convert, 0), "A b c");  // 0 counts as 1
    EXPECT_EQ(plain("a b c", convert, UINT64_MAX), "ABC");
}

TEST(SentenceLoop, RejectsOutputsThatChangeNothing) {
    // Same text, only surrounding spaces, or blank: not accepted.
    const auto convert = table({{"a b", {"a b", 0}}, {"a", {"  a ", 0}}, {"b", {" \t", 0}}});
    EXPECT_EQ(plain("a b", convert), "a b");
    // An accepted output is emitted exactly as returned, spaces included.
    const auto spaced = table({{"a", {" A ", 0}}});
    EXPECT_EQ(plain("a b", spaced), " A  b");
}

TEST(SentenceLoop, DateYieldsToAReadingThatOutranksIt) {
    // "may five" reads as a date, but "five ten dollars" is money, which outranks it.
    auto rows = std::map<std::string, SpanConversion>{
        {"may five", {"May 5", kDatePriority}},
        {"five ten dollars", {"$5.10", 95}},
        {"ten dollars", {"$10", 95}},
    };
    EXPECT_EQ(english("on may five ten dollars", table(rows)), "on may $5.10");

    // A following reading below 89 (time, 85) does not break the date.
    rows["five ten dollars"] = {"5:10 dollars", 85};
    EXPECT_EQ(english("on may five ten dollars", table(rows)), "on May 5 $10");

    // The date check belongs to English only.
    rows["five ten dollars"] = {"$5.10", 95};
    EXPECT_EQ(plain("on may five ten dollars", table(rows)), "on May 5 $10");
}

TEST(SentenceLoop, DateCheckLooksOnlyAtSpansOfTwoOrMoreTokens) {
    // "five" alone is money-like at 95, but the check starts at two tokens.
    const auto convert = table({{"may five", {"May 5", kDatePriority}}, {"five", {"$5", 95}}});
    EXPECT_EQ(english("may five", convert), "May 5");
}

TEST(SentenceLoop, DateCheckNeverRunsWithSingleTokenSpans) {
    const auto convert = table({{"may", {"May", kDatePriority}}, {"five ten", {"$5.10", 95}}});
    EXPECT_EQ(english("may five ten", convert, 1), "May five ten");
}

TEST(SentenceLoop, DateCheckRepeatsOnTheShorterResult) {
    // The first retry is again a two-token date that yields; the second gives up.
    const auto convert = table({
        {"on may fifth", {"on May 5", kDatePriority}},
        {"fifth pound", {"5th lb", 90}},
        {"on may", {"on May", kDatePriority}},
        {"may fifth", {"MONEY", 95}},
    });
    EXPECT_EQ(english("on may fifth pound", convert), "on MONEY pound");
}

TEST(SentenceLoop, TrailingPunctuationStaysOutsideConvertedNumbers) {
    const auto same = table({{"x5,", {"X5", 0}}, {"x5", {"X5", 0}}});
    EXPECT_EQ(plain("x5, y", same), "X5, y");
    EXPECT_EQ(plain("x5; y", table({{"x5;", {"X5", 0}}, {"x5", {"X5", 0}}})), "X5; y");

    // The shorter span converts differently: the mark stays inside.
    const auto differs = table({{"y5,", {"Y5", 0}}, {"y5", {"Z", 0}}});
    EXPECT_EQ(plain("y5, y", differs), "Y5 y");

    // The token before the mark must end with a digit.
    const auto letters = table({{"five,", {"5", 0}}, {"five", {"5", 0}}});
    EXPECT_EQ(plain("five, y", letters), "5 y");
}

TEST(SentenceLoop, PeriodAfterASpanEndingInOneIsDropped) {
    const auto convert = table({{"mr", {"Mr.", 0}}});
    EXPECT_EQ(plain("mr. smith", convert), "Mr. smith");
    // Two glued periods after it are both kept.
    EXPECT_EQ(plain("mr.. smith", convert), "Mr... smith");
    // A period with a space before it is not glued.
    EXPECT_EQ(plain("mr . smith", convert), "Mr. . smith");
    // Only right after the converted span.
    EXPECT_EQ(plain("mr x. y", convert), "Mr. x. y");
}

TEST(SentenceLoop, ConvertedTextIsGluedLikeATokenWouldBe) {
    const auto convert = table({{"one", {"1", 0}}});
    EXPECT_EQ(plain("(x)one", convert), "(x) 1");
    EXPECT_EQ(plain("(one)", convert), "(1)");
}

TEST(SpanRewrite, ReplacesLongestSpansWithoutInverseRules) {
    const auto convert = table({{"mr", {"Mr.", 0}}, {"Dr.", {"doctor", 0}}});
    EXPECT_EQ(run_span_rewrite("mr. and Dr. x", 16, convert), "Mr.. and doctor x");
    EXPECT_EQ(run_span_rewrite("Dr. x", 0, convert), "Dr. x");
    EXPECT_EQ(run_span_rewrite("   ", 16, convert), "");
}

TEST(SpanSearch, ReturnsLongestAcceptedSpanWithin) {
    const auto tokens = tokenize("a b c d");
    const auto convert = table({{"b c", {"BC", 7}}, {"b", {"B", 1}}});
    const auto found = span_search(tokens, 1, 4, convert);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text, "BC");
    EXPECT_EQ(found->end, 3u);
    EXPECT_EQ(found->priority, 7);
    EXPECT_FALSE(span_search(tokens, 0, 4, convert));
    // A limit past the end is clamped.
    EXPECT_TRUE(span_search(tokens, 1, 99, convert));
}

}  // namespace
}  // namespace textnorm
