/*
 * Checks the Japanese classes together, as a chain in which the first class to answer decides the
 * reading. first_match keeps the winner's priority along with its words, so a test can tell which
 * class answered; convert drops the priority for tables that compare words only. The tests cover
 * the order itself, spans meant for particular classes, and spans as they occur in sentences.
 */
#include "textnorm/tn/ja/chain.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;

struct Match {
    std::string text;
    std::uint8_t priority;
};

// The first class of the chain that answers, as the core runs it.
std::optional<Match> first_match(std::string_view span) {
    for (const auto& c : textnorm::tn::ja::chain()) {
        // A class that returns nothing passes the span on; the first answer ends the search, so
        // later classes are not asked.
        if (auto spoken = c.parse(span)) return Match{std::move(*spoken), c.priority};
    }
    return std::nullopt;
}

std::optional<std::string> convert(std::string_view span) {
    auto match = first_match(span);
    if (!match) return std::nullopt;
    return match->text;
}

TEST(JaChain, OrderAndPriorities) {
    // Highest priority first. The whole list is compared, so an added, removed or moved class
    // fails here.
    const std::vector<std::uint8_t> expected{100, 95, 90, 88, 86, 85, 82, 80, 78, 75, 73, 70};
    std::vector<std::uint8_t> priorities;
    for (const auto& c : textnorm::tn::ja::chain()) priorities.push_back(c.priority);
    EXPECT_EQ(priorities, expected);
}

TEST(JaChain, EachClassIsReached) {
    struct Case {
        const char* span;
        std::uint8_t priority;
        const char* text;
    };
    // Several spans differ only slightly: "1,5" is a decimal at 73, but "1,234" groups thousands
    // and falls through to 70. "1981-1989" is taken as a year range at 80, ahead of the telephone
    // class at 78.
    const Case cases[] = {
        {"Dr.", 100, "dokutaa"},
        {"\u00A51,000", 95, "sen en"},
        {"5 km", 90, "go kiromeetoru"},
        {"2024/3/15", 88, "ni sen ni juu yon nen san gatsu juu go nichi"},
        {"9:30", 85, "ku ji san juppun"},
        {"a@b.jp", 82, "a atto b dotto j p"},
        {"1981-1989", 80, "sen kyuu hyaku hachi juu ichi nen kara sen kyuu hyaku hachi juu kyuu nen"},
        {"03-1234-5678", 78, "zero san, ichi ni san yon, go roku nana hachi"},
        {"\u7B2C3", 75, "dai san"},
        {"1,5", 73, "ichi ten go"},
        {"1,234", 70, "sen ni hyaku san juu yon"},
    };
    for (const auto& c : cases) {
        const auto match = first_match(c.span);
        // Must be an ASSERT: it leaves the test before an empty match is dereferenced below.
        ASSERT_TRUE(match.has_value()) << c.span;
        EXPECT_EQ(match->priority, c.priority) << c.span;
        EXPECT_EQ(match->text, c.text) << c.span;
    }
}

// Spans as the sentence driver builds them.
TEST(JaChain, SentenceSpans) {
    // An expected nullopt means that no class in the whole chain accepts the span: "June 3, next"
    // is refused as a date and must not be picked up further down.
    const OptionalGolden rows[] = {
        // The telephone class answers before the cardinal would group digits.
        {"123-4567", "ichi ni san, yon go roku nana"},
        // Dates with hyphens are dates, not telephone numbers.
        {"2024-03-15", "ni sen ni juu yon nen san gatsu juu go nichi"},
        {"1990s", "sen kyuu hyaku kyuu juu nen dai"},
        {"June 3,", "roku gatsu mikka"},
        {"June 3, next", std::nullopt},
        {"500\u5186", "go hyaku en"},
        {"costs 500\u5186", std::nullopt},
        {"1.5 kg", "ichi ten go kiroguramu"},
        {"1.5", "ichi ten go"},
        {"42", "yon juu ni"},
        // A negative number keeps its sign rather than being read as a telephone number.
        {"-1234567", "mainasu hyaku ni juu san man yon sen go hyaku roku juu nana"},
        {"hello", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(convert, rows);
}

}  // namespace
