#include "TextPatterns.h"

#include <gtest/gtest.h>

#include <string>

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
