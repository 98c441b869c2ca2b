// The Chinese chain end to end through the C interface.

#include "textnorm/ruvo.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Deleter that hands strings from the C interface back to ruvo_free_string. The default deleter of
// unique_ptr would call delete on memory that has its own release function.
struct FreeString {
    void operator()(char* s) const { ruvo_free_string(s); }
};
using Owned = std::unique_ptr<char, FreeString>;

// The local copy supplies the terminating NUL that a string_view does not promise. A null result
// fails the row and then becomes an empty string, so std::string is never built from null.
std::string normalize_zh(std::string_view text) {
    const std::string input(text);
    const Owned out(ruvo_normalize_sentence_lang(input.c_str(), "zh"));
    EXPECT_NE(out, nullptr) << "input: " << text;
    return out ? std::string(out.get()) : std::string();
}

// Several rows depend on the order of the passes. 百分之三点五 is refused as a fraction, so the decimal
// pass writes 3.5 and the cardinal pass turns 百 into 100. 三点五分 is a clock time, but 三点五分钟 is left
// for the decimal pass. Spaces around the text are dropped.
TEST(ZhSentence, ChainRewritesEachClassInOrder) {
    const textnorm::test_support::Golden table[] = {
        {"我有三万五千块", "我有35,000块"},
        {"二零二四年三月十五日", "2024年3月15日"},
        {"二〇二四年", "2024年"},
        {"纪元前二二一年", "公元前221年"},
        {"我花了三点五元", "我花了¥3.5"},
        {"五美元和三元", "US$5和¥3"},
        {"一万元", "¥1万"},
        {"他跑了三点五公里", "他跑了3.5公里"},
        {"一万点五", "10,000.5"},
        {"负三点五度", "-3.5度"},
        {"现在是下午三点二十分", "现在是下午03:20"},
        {"三点五分", "03:05"},
        {"三点半和四点一刻", "3点半和4点1刻"},
        {"五分钟后", "5分钟后"},
        {"三分之二的人", "2/3的人"},
        {"百分之五十", "50/100"},
        {"一又三分之二杯", "1又2/3杯"},
        {"他是第一百二十三个", "他是第123个"},
        {"第三万名", "第3万名"},
        {"我有一个博士学位", "我有1个PhD学位"},
        {"十年", "10年"},
        {"今天天气很好", "今天天气很好"},
        // Decimals that the clock and fraction rules would misread.
        {"  三点五分钟  ", "3.5分钟"},
        {"百分之三点五", "100分之3.5"},
        {"", ""},
    };
    textnorm::test_support::expect_table(normalize_zh, table);
}

// All four option arguments are 1, the span limit among them, yet the result must equal the plain
// call. The null checks use ASSERT because the comparisons below read through both pointers.
TEST(ZhSentence, OptionsAndSpanLimitPlayNoPart) {
    const char* text = "他是第一百二十三个，跑了三点五公里";
    const Owned plain(ruvo_normalize_sentence_lang(text, "zh"));
    const Owned flagged(ruvo_normalize_sentence_lang_with_options(text, "zh", 1, 1, 1, 1));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(flagged, nullptr);
    EXPECT_STREQ(plain.get(), "他是第123个，跑了3.5公里");
    EXPECT_STREQ(flagged.get(), plain.get());
}

// A repeat holds one decimal and one amount, so 40000 rewrites change lengths within a single
// string.
TEST(ZhSentence, LongInputThroughTheInterface) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "三点五公里和一万二千亿元，";
    std::string expected;
    for (int i = 0; i < 20000; ++i) expected += "3.5公里和¥1200000000000，";
    // The whole text is trimmed; the last mark is not white space.
    EXPECT_EQ(normalize_zh(text), expected);
}

}  // namespace
