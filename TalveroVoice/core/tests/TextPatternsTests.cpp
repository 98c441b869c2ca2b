#include "TextPatterns.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <unicode/uchar.h>

namespace {

using talvero::detail::compilePattern;

TEST(TextPatternsTest, RunawayMatchReportsFailure) {
    const auto pattern = compilePattern(u"(a+)+b", false);
    ASSERT_TRUE(pattern);
    const icu::UnicodeString input(std::u16string(40, u'a').c_str());
    EXPECT_FALSE(talvero::detail::replaceAll(pattern.get(), input, u"x", 50));
    EXPECT_FALSE(talvero::detail::findAll(pattern.get(), input, 50));
    EXPECT_EQ(talvero::detail::replacedOrSame(pattern.get(), input, u"x"), input);
    EXPECT_EQ(*talvero::detail::replaceAll(pattern.get(), u"aab", u"x"), u"x");
}

TEST(TextPatternsTest, LiteralsStayLiteral) {
    const icu::UnicodeString tricky(u"a.b*\\E(c)$1 ä");
    const auto pattern = compilePattern(talvero::detail::literalPattern(tricky), true);
    ASSERT_TRUE(pattern);
    const auto result = talvero::detail::replaceAll(pattern.get(), u"xA.B*\\E(C)$1 Äy axb", u"[$0]");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, u"x[A.B*\\E(C)$1 Ä]y axb");
    EXPECT_EQ(*talvero::detail::replaceAll(pattern.get(), tricky, talvero::detail::literalTemplate(u"$1\\")), u"$1\\");
    EXPECT_FALSE(compilePattern(u"(unclosed", false));
    EXPECT_FALSE(talvero::detail::replaceAll(nullptr, u"text", u"x"));
}

}  // namespace

namespace {

// The hand-written scans stand for pattern classes: "\s" is White_Space, and
// the cheap tests never say no where the pattern would say yes.
TEST(TextPatternsTest, HandWrittenClassesAgreeWithThePatterns) {
    const auto space = compilePattern(u"\\s", false);
    const auto word = compilePattern(u"\\w", false);
    ASSERT_TRUE(space && word);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> spaceMatcher(space->matcher(status));
    std::unique_ptr<icu::RegexMatcher> wordMatcher(word->matcher(status));
    ASSERT_TRUE(U_SUCCESS(status));
    for (UChar32 c = 0; c <= 0x2FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const icu::UnicodeString one(c);
        spaceMatcher->reset(one);
        wordMatcher->reset(one);
        const bool isSpace = spaceMatcher->matches(status);
        const bool isWord = wordMatcher->matches(status);
        ASSERT_EQ(isSpace, u_isUWhiteSpace(c) != 0) << std::hex << c;
        if (isSpace) ASSERT_TRUE(talvero::detail::mayBePatternSpace(c)) << std::hex << c;
        if (talvero::detail::isCertainlyWordCharacter(c)) ASSERT_TRUE(isWord) << std::hex << c;
    }
}

TEST(TextPatternsTest, RestrictedSearchFindsWhatTheFullSearchFinds) {
    const auto pattern = compilePattern(u"\\bab+\\b", true);
    ASSERT_TRUE(pattern);
    const icu::UnicodeString input(u"ab xab ABB ab_ abbb. ab");
    const auto everywhere = [](const icu::UnicodeString& text, int32_t from) {
        return from < text.length() ? from : int32_t{-1};
    };
    const auto found = talvero::detail::findAllWhere(pattern.get(), input, everywhere);
    ASSERT_TRUE(found);
    const auto expected = talvero::detail::findAll(pattern.get(), input);
    ASSERT_EQ(found->size(), expected->size());
    for (std::size_t i = 0; i < found->size(); ++i) {
        EXPECT_EQ((*found)[i].start, (*expected)[i].start);
        EXPECT_EQ((*found)[i].end, (*expected)[i].end);
    }
    const auto replaced = talvero::detail::replaceAllWhere(
        pattern.get(), input, everywhere, [](const icu::RegexMatcher&, icu::UnicodeString& out) { out.append(u'#'); });
    EXPECT_EQ(*replaced, *talvero::detail::replaceAll(pattern.get(), input, u"#"));
    EXPECT_TRUE(talvero::detail::mayMatchAsciiLiteral(input, 7, u"abb"));
    EXPECT_FALSE(talvero::detail::mayMatchAsciiLiteral(input, 0, u"abb"));
    EXPECT_TRUE(talvero::detail::mayMatchAsciiLiteral(icu::UnicodeString(u"\u212Aey"), 0, u"key"));
}

}  // namespace
