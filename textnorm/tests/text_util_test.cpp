/*
 * Checks the UTF-8, white-space and case helpers at the edges where Unicode-aware and plain ASCII
 * handling differ. Validation looks at whole byte strings, while the other helpers return text,
 * words or code points with their byte positions.
 */
#include "textnorm/text_util.h"

#include <gtest/gtest.h>

#include <string>

namespace textnorm::text {
namespace {

TEST(Utf8, Validation) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\u00E9\u20AC\U0001F600", true},
        {"\xC3", false},                 // truncated
        {"\xC3(", false},                // bad continuation
        {"\xC0\xAF", false},             // overlong
        {"\xE0\x80\xAF", false},         // overlong three-byte
        {"\xED\xA0\x80", false},         // surrogate
        {"\xF4\x90\x80\x80", false},     // past U+10FFFF
        {"\xFF", false},
        {"\x80", false},                 // lone continuation
        {"\xEF\xBF\xBF", true},          // U+FFFF is a code point
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(WhiteSpace, TrimAndSplitFollowUnicode) {
    EXPECT_EQ(trim("\u00A0\t a b \u3000\n"), "a b");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim(""), "");
    EXPECT_EQ(trim("\u200Bx"), "\u200Bx");  // zero-width space is not White_Space
    // The em space separates words like a plain space does, and runs of white space or spaces at
    // the ends give no empty words.
    const auto words = split_white_space("  one\u2003two\n\nthree ");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0], "one");
    EXPECT_EQ(words[1], "two");
    EXPECT_EQ(words[2], "three");
    EXPECT_EQ(count_words(" \t"), 0u);
}

TEST(Case, FullLowerCaseMappingAndAsciiHelpers) {
    // U+0130 lowers to two code points, "i" and a combining dot, so the result can have more code
    // points than the input.
    EXPECT_EQ(to_lower("HELLO \u00C9COLE \u0130"), "hello \u00E9cole i\u0307");
    EXPECT_EQ(to_lower(""), "");
    EXPECT_EQ(ascii_lower("AbC\u00C9"), "abc\u00C9");
    EXPECT_TRUE(equals_ignore_ascii_case("SeCoNd", "second"));
    EXPECT_FALSE(equals_ignore_ascii_case("second", "seconds"));
}

TEST(CodePoints, OffsetsAndAppend) {
    const auto cps = code_points("a\u00E9\U0001F600");
    ASSERT_EQ(cps.size(), 3u);
    EXPECT_EQ(cps[1].cp, U'\u00E9');
    EXPECT_EQ(cps[1].offset, 1u);
    // Offsets count bytes: "a" takes one and U+00E9 two, so the third code point starts at 3.
    EXPECT_EQ(cps[2].offset, 3u);
    EXPECT_EQ(cps[2].length, 4u);
    std::string out;
    append_utf8(out, U'\uE000');
    // A surrogate is written as U+FFFD, which keeps the output valid UTF-8.
    append_utf8(out, 0xD800);  // not a scalar value
    EXPECT_EQ(out, "\uE000\uFFFD");
}

TEST(WhiteSpace, TrimEndMatchesRemovesEveryTrailingCopy) {
    // The "r" stops the removal, so the earlier "e" stays.
    EXPECT_EQ(trim_end_matches("1eree", "e"), "1er");
    EXPECT_EQ(trim_end_matches("5,,", ","), "5");
    EXPECT_EQ(trim_end_matches("ee", "e"), "");
    EXPECT_EQ(trim_end_matches("e1", "e"), "e1");
    // An empty suffix matches at any end, so it must leave the text alone instead of being removed
    // forever.
    EXPECT_EQ(trim_end_matches("abc", ""), "abc");
}

}  // namespace
}  // namespace textnorm::text
