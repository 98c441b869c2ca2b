// Chinese grammars end to end: one table per class group, sentences mixing
// the classes with punctuation around the tokens, and the input spans each
// token came from. Words are the rule path's pinyin without tones; a class
// stands apart from the characters around it by one space.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpanChecks.h"
#include "textnorm/fst/Normalize.h"

namespace textnorm::fst {
namespace {

struct ChineseRow {
    const char* input;
    const char* spoken;
};

void expectChinese(const std::vector<ChineseRow>& rows) {
    // EXPECT lets the remaining rows run after a failure, and the printed input tells which row
    // went wrong.
    for (const auto& row : rows) EXPECT_EQ(normalize_lang(row.input, "zh"), row.spoken) << row.input;
}

TEST(ChineseGrammar, Cardinals) {
    // Digits are grouped by four: 1050000000 is 10 yi and 5000 wan. A run of zeros inside a number
    // is said as one ling, so 1005 is "yi qian ling wu", and zeros at the end are silent. Leading
    // zeros switch to digit by digit, as in 007.
    expectChinese({
        {"我有12个苹果。", "我有 shi er 个苹果。"},
        {"气温-7度", "气温 fu qi 度"},
        {"有1,234,567人", "有 yi bai er shi san wan si qian wu bai liu shi qi 人"},
        {"10010和105和1005和100000005", "yi wan ling shi 和 yi bai ling wu 和 yi qian ling wu 和 yi yi ling wu"},
        {"1050000000和1000000000000000", "shi yi wu qian wan 和 yi qian zhao"},
        {"007和0", "ling ling qi 和 ling"},
    });
}

TEST(ChineseGrammar, OrdinalsAndDecimals) {
    expectChinese({
        {"第3名和21st", "di san 名和 di er shi yi"},
        {"约0.25吨和-1.5", "约 ling dian er wu 吨和 fu yi dian wu"},
    });
}

TEST(ChineseGrammar, MoneyAndMeasures) {
    // Yuan amounts split into jiao and fen, while the other currencies keep a decimal with two
    // places: $1.5 ends in "wu ling". A scale such as wan goes before the currency word, and the
    // percent words go before the number.
    expectChinese({
        {"付了\u00A512.34和100元", "付了 shi er yuan san jiao si fen 和 yi bai yuan"},
        {"$1.5和\u20AC3和\u00A30.5", "yi dian wu ling meiyuan 和 san ouyuan 和 ling dian wu ling yingbang"},
        {"融资$5wan和\u00A51.5 yi和\u20AC1,000wan", "融资 wu wan meiyuan 和 yi dian wu yi yuan 和 yi qian wan ouyuan"},
        {"跑了5 km，增长50%，-3 \u00B0C", "跑了 wu gongli ，增长 bai fen zhi wu shi ， fu san sheshidu"},
    });
}

TEST(ChineseGrammar, TimesAndDates) {
    // A full hour adds zheng, and minutes below ten take a ling. Years are read digit by digit,
    // and the English date is reordered to year, month, day.
    expectChinese({
        {"14:30和9点和8点5分", "shi si dian san shi fen 和 jiu dian zheng 和 ba dian ling wu fen"},
        {"2024年1月5日和2024-01-05", "er ling er si nian yi yue wu ri 和 er ling er si nian yi yue wu ri"},
        {"1990s和January 5, 2024", "yi jiu jiu ling nian dai 和 er ling er si nian yi yue wu ri"},
    });
}

TEST(ChineseGrammar, TelephonesAddressesAndAbbreviations) {
    expectChinese({
        {"电话 010-8888-6666 。", "电话 ling yi ling, ba ba ba ba, liu liu liu liu 。"},
        {"邮箱 user@example.cn 谢谢", "邮箱 u s e r at e x a m p l e dian c n 谢谢"},
        {"Dr. 王 和 Prof. 李", "boshi 王 和 jiaoshou 李"},
    });
}

TEST(ChineseGrammar, TextNothingReadsComesBackUnchanged) {
    // Digits glued to Latin letters are left alone. The text of two spaces must come back with
    // both, not squeezed to nothing.
    for (const char* text : {"A4纸和12B房间", "你好，世界", "", "  "}) {
        EXPECT_EQ(normalize_lang(text, "zh"), std::string(text)) << text;
    }
}

TEST(ChineseGrammar, AlignedSpansPointAtTheirInput) {
    const std::string input = "会议在2024年1月5日(14:30)开始，票价\u00A512.34。";
    auto aligned = normalize_aligned(input, "zh");
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->text, "会议在 er ling er si nian yi yue wu ri(shi si dian san shi fen)开始，票价 shi er yuan san jiao si fen 。");
    EXPECT_EQ(aligned->text, normalize_lang(input, "zh"));
    // The comma inside "开始，票价" touches no token that was read, so it stays within the word span,
    // while the brackets and the final stop get spans of their own.
    spanchecks::expectSpans(input, *aligned, {
        {"会议在", "会议在", "word"},
        {"2024年1月5日", "er ling er si nian yi yue wu ri", "date"},
        {"(", "(", "punctuation"},
        {"14:30", "shi si dian san shi fen", "time"},
        {")", ")", "punctuation"},
        {"开始，票价", "开始，票价", "word"},
        {"\u00A512.34", "shi er yuan san jiao si fen", "money"},
        {"。", "。", "punctuation"},
    });
}

}  // namespace
}  // namespace textnorm::fst
