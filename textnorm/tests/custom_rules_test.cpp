/*
 * Pins down how custom rules are stored and matched, and how the expression and sentence entries
 * apply them. The rules form one list shared by the whole process: a test adds rules, then looks a
 * span up with parse or sends text through a normalize entry, which reads the same list. Patterns
 * are compared in lower case and replacements come back as written. The last test runs readers and
 * writers on the list at the same time.
 */
#include "textnorm/custom_rules.h"
#include "textnorm/lib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace textnorm {
namespace {

// Appends rather than prepends: GCC 12 warns falsely on literal + rvalue string at -O3.
std::string numbered(std::string_view prefix, int n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

class CustomRules : public ::testing::Test {
protected:
    // Cleared before and after each test, so that neither rules left by earlier code nor those of
    // this test change another result.
    void SetUp() override { custom_rules::clear_rules(); }
    void TearDown() override { custom_rules::clear_rules(); }
};

TEST_F(CustomRules, MatchesWholeSpanIgnoringCaseAndKeepsReplacementAsGiven) {
    custom_rules::add_rule("Hello World", "Hi, W0rld!");
    EXPECT_EQ(custom_rules::parse("hello WORLD"), "Hi, W0rld!");
    EXPECT_EQ(custom_rules::parse("  hello world \n"), "Hi, W0rld!");
    // The pattern must cover the whole span: a longer text and a mere part of the pattern both
    // fail.
    EXPECT_FALSE(custom_rules::parse("hello world again"));
    EXPECT_FALSE(custom_rules::parse("hello"));
}

TEST_F(CustomRules, UnicodeLowerCasing) {
    // Needs Unicode lower-casing: the capital sharp s becomes ß and É becomes é, which an
    // ASCII-only conversion would leave alone.
    custom_rules::add_rule("STRAẞE ÉCOLE", "x");
    EXPECT_EQ(custom_rules::parse("straße école"), "x");
    EXPECT_EQ(custom_rules::parse("Straße École"), "x");
}

TEST_F(CustomRules, AddingAnExistingPatternReplacesInPlace) {
    custom_rules::add_rule("alpha", "1");
    custom_rules::add_rule("beta", "2");
    // Lower-cased, this is the existing key "alpha", so the count stays at 2 and only the
    // replacement changes.
    custom_rules::add_rule("ALPHA", "one");
    EXPECT_EQ(custom_rules::rule_count(), 2u);
    EXPECT_EQ(custom_rules::parse("alpha"), "one");
}

TEST_F(CustomRules, PatternsWithOuterSpacesNeverMatch) {
    // The pattern is stored with its spaces, but parse trims its input. " padded " is looked up as
    // "padded" and cannot equal the stored key, though the rule still counts.
    custom_rules::add_rule(" padded ", "P");
    EXPECT_EQ(custom_rules::rule_count(), 1u);
    EXPECT_FALSE(custom_rules::parse("padded"));
    EXPECT_FALSE(custom_rules::parse(" padded "));
}

TEST_F(CustomRules, EmptyPatternMatchesBlankExpressionsButNoSpan) {
    custom_rules::add_rule("", "EMPTY");
    // Blank text trims to "", which equals the empty pattern. A sentence looks up spans of words,
    // and none of those is empty.
    EXPECT_EQ(normalize("   "), "EMPTY");
    EXPECT_EQ(normalize(""), "EMPTY");
    EXPECT_EQ(normalize_sentence("a b"), "a b");
}

TEST_F(CustomRules, RemoveAndClear) {
    custom_rules::add_rule("Twenty Five", "25");
    EXPECT_TRUE(custom_rules::remove_rule("tWENTY fIVE"));
    EXPECT_FALSE(custom_rules::remove_rule("twenty five"));
    custom_rules::add_rule("a", "1");
    custom_rules::add_rule("b", "2");
    custom_rules::clear_rules();
    EXPECT_EQ(custom_rules::rule_count(), 0u);
    custom_rules::clear_rules();
    EXPECT_EQ(custom_rules::rule_count(), 0u);
}

TEST_F(CustomRules, SentencePathFindsMultiWordPatternsWithGluedPunctuation) {
    custom_rules::add_rule("new york city", "NYC");
    custom_rules::add_rule("(ok)", "[okay]");
    // The run of spaces inside the city name still matches the single spaces of the pattern. The
    // comma stays glued to the replacement, and a pattern may contain punctuation itself.
    EXPECT_EQ(normalize_sentence("I love New   York City, (ok)"), "I love NYC, [okay]");
    EXPECT_EQ(normalize_sentence_lang("nach New York City!", "de"), "nach NYC!");
    EXPECT_EQ(normalize_sentence_lang("a new york city", "fr"), "a NYC");
    EXPECT_EQ(normalize_sentence_lang("new york city", "ja"), "new york city");
    // The expression entry cuts the final mark off and writes it back after a space, unlike the
    // sentence entry above.
    EXPECT_EQ(normalize_with_lang("new york city!", "es"), "NYC !");
}

TEST_F(CustomRules, ConcurrentReadersAndWritersSeeConsistentLists) {
    // Readers normalize sentences while writers add, replace and remove rules.
    // Every lookup sees a whole list: the replacement is one of the values
    // ever written for that pattern, never a torn or foreign one.
    constexpr int kWriters = 3;
    constexpr int kReaders = 4;
    constexpr int kRounds = 300;
    // No writer touches this rule, so every read must show STABLE.
    custom_rules::add_rule("stable phrase", "STABLE");
    std::atomic<bool> bad{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([w] {
            for (int i = 0; i < kRounds; ++i) {
                const std::string pattern = numbered("writer ", w) + " word";
                custom_rules::add_rule(pattern, numbered("W", w));
                // All writers share this pattern and none removes it, so the unreplaced text can
                // appear only before the first add.
                custom_rules::add_rule("Shared Word", numbered("S", i % 2));
                if (i % 3 == 0) custom_rules::remove_rule(pattern);
            }
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&bad] {
            for (int i = 0; i < kRounds; ++i) {
                const std::string out = normalize_sentence("the stable phrase and shared word");
                if (out != "the STABLE and S0" && out != "the STABLE and S1" &&
                    out != "the STABLE and shared word") {
                    bad = true;
                }
                const auto count = custom_rules::rule_count();
                // At least the stable rule is present; at most there are that one, the shared one
                // and one per writer, 1 + 1 + 3 = 5.
                if (count < 1 || count > 1 + 1 + kWriters) bad = true;
            }
        });
    }
    // All threads must have ended before the flag and the final list are judged.
    for (auto& t : threads) t.join();
    EXPECT_FALSE(bad.load());
    EXPECT_EQ(custom_rules::parse("stable phrase"), "STABLE");
    const auto shared = custom_rules::parse("shared word");
    ASSERT_TRUE(shared);
    EXPECT_TRUE(*shared == "S0" || *shared == "S1");
    EXPECT_LE(custom_rules::rule_count(), 2u + kWriters);
}

}  // namespace
}  // namespace textnorm
