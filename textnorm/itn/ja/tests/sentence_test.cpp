// Japanese sentences end to end through the C interface: the core trims the
// text and runs the six rewriters of the Japanese chain in order.

#include "textnorm/ruvo.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

struct FreeString {
    void operator()(char* s) const { ruvo_free_string(s); }
};

std::optional<std::string> normalize_ja(const std::string& text) {
    const std::unique_ptr<char, FreeString> written(ruvo_normalize_sentence_lang(text.c_str(), "ja"));
    if (!written) return std::nullopt;
    return std::string(written.get());
}

TEST(JaSentence, RewritesEveryClassInChainOrder) {
    const struct {
        std::string_view input;
        std::string_view expected;
    } table[] = {
        {"二千二十四年十二月二十五日水曜日の午後三時十五分に会いましょう",
         "2024年12月25日(水)の午後3時15分に会いましょう"},
        {"  三千五百円です  ", "3,500円です"},
        {"ケーキの三分の一を食べた", "ケーキの1/3を食べた"},
        {"マイナス二と三分の一", "-2 1/3"},
        {"気温はマイナス三点五度", "気温は-3.5度"},
        {"第十二回の三番目の発表", "第12回の3番目の発表"},
        {"三から五日まで休みです", "3〜5日まで休みです"},
        {"八十から九十年代の音楽", "80〜90年代の音楽"},
        {"二十一世紀", "21世紀"},
        {"一月から三月", "1月から3月"},
        {"十時から十一時", "10時から11時"},
        {"三点", "3点"},
        {"三点十", "3点10"},
        {"十五秒", "15秒"},
        {"人口は一億二千万人", "人口は120,000,000人"},
        {"二〇二四年", "二〇二四年"},
        {"今年も今月も", "今年も今月も"},
        {"", ""},
    };
    for (const auto& row : table) {
        EXPECT_EQ(normalize_ja(std::string(row.input)), std::optional<std::string>(row.expected))
            << row.input;
    }
}

TEST(JaSentence, SpanLimitPlaysNoPart) {
    const std::unique_ptr<char, FreeString> written(ruvo_normalize_sentence_lang_with_options(
        "一二三四五六七八九十百千 三千五百円", "ja", 0, 1, 0, 0));
    ASSERT_NE(written, nullptr);
    EXPECT_STREQ(written.get(), "一二三四五六七八九十百千 3,500円");
}

TEST(JaSentence, InvalidUtf8IsRefused) {
    EXPECT_EQ(normalize_ja("三\xE4\xB8"), std::nullopt);
}

TEST(JaSentence, LongInputIsRewrittenInOnePiece) {
    std::string text;
    std::string expected;
    for (int i = 0; i < 20'000; ++i) {
        text += "三千五百円と三分の一、";
        expected += "3,500円と1/3、";
    }
    const auto written = normalize_ja(text);
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(*written == expected) << "sizes " << written->size() << " and " << expected.size();
}

}  // namespace
