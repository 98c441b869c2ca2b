// Japanese grammars end to end: one table per class group, sentences mixing
// the classes with punctuation around the tokens, and the input spans each
// token came from. Words are the rule path's romaji; a class stands apart from
// the characters around it by one space.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpanChecks.h"
#include "textnorm/fst/Normalize.h"

namespace textnorm::fst {
namespace {

struct JapaneseRow {
    const char* input;
    const char* spoken;
};

void expectJapanese(const std::vector<JapaneseRow>& rows) {
    for (const auto& row : rows) EXPECT_EQ(normalize_lang(row.input, "ja"), row.spoken) << row.input;
}

TEST(JapaneseGrammar, Cardinals) {
    expectJapanese({
        {"12人が来ました。", "juu ni 人が来ました。"},
        {"気温は-7度", "気温は mainasu nana 度"},
        {"1,234人と12 345人", "sen ni hyaku san juu yon 人と ichi man ni sen sanbyaku yon juu go 人"},
        {"10000と300000000と1000000000000000", "ichi man と san oku と sen chou"},
        {"100010001と9999999999999999", "ichi oku ichi man ichi と kyuu sen kyuu hyaku kyuu juu kyuu chou kyuu sen kyuu hyaku kyuu juu kyuu oku kyuu sen kyuu hyaku kyuu juu kyuu man kyuu sen kyuu hyaku kyuu juu kyuu"},
        {"3000と8000と600と007と0", "sanzen と hassen と roppyaku と zero zero nana と zero"},
        {"(16)点!", "(juu roku)点!"},
    });
}

TEST(JapaneseGrammar, OrdinalsAndDecimals) {
    expectJapanese({
        {"第3回と21st", "dai san 回と dai ni juu ichi"},
        {"円周率は3.14で-0.5と.5", "円周率は san ten ichi yon で mainasu zero ten go と zero ten go"},
    });
}

TEST(JapaneseGrammar, MoneyAndMeasures) {
    expectJapanese({
        {"これは500円です。", "これは go hyaku en です。"},
        {"\u00A51,000と$3.50と$0.05と\u20AC2と\u00A30", "sen en と san doru go juu sento と go sento と ni yuuro と zero pondo"},
        {"$5manと\u00A53 okuと$1.5manと$1,000man", "go man doru と san oku en と ichi ten go man doru と sen man doru"},
        {"5 kmと1.5kgと-3 \u00B0Cと50%", "go kiromeetoru と ichi ten go kiroguramu と mainasu san do と go juu paasento"},
    });
}

TEST(JapaneseGrammar, TimesAndDates) {
    expectJapanese({
        {"9:30に会議、14時と7時5分と19時20", "ku ji san juppun に会議、 juu yo ji と shichi ji go fun と juu ku ji ni juppun"},
        {"2024年3月15日に2024/3/1と2024-03-24", "ni sen ni juu yon nen san gatsu juu go nichi に ni sen ni juu yon nen san gatsu tsuitachi と ni sen ni juu yon nen san gatsu ni juu yokka"},
        {"1990sとJune 3とMarch 15, 2024", "sen kyuu hyaku kyuu juu nen dai と roku gatsu mikka と ni sen ni juu yon nen san gatsu juu go nichi"},
    });
}

TEST(JapaneseGrammar, TelephonesAddressesAndAbbreviations) {
    expectJapanese({
        {"電話は03-1234-5678です。", "電話は zero san, ichi ni san yon, go roku nana hachi です。"},
        {"call +81 3-1234-5678.", "call purasu hachi ichi, san, ichi ni san yon, go roku nana hachi."},
        {"メールはa_1@ex.jpへ", "メールは a anda baa ichi atto e x dotto j p へ"},
        {"Dr. Tanaka vs. Mr. Sato", "dokutaa Tanaka tai misutaa Sato"},
    });
}

TEST(JapaneseGrammar, TextNothingReadsComesBackUnchanged) {
    // A number glued to Latin letters stays as written unless a class reads the whole ("5km", "3rd").
    for (const char* text : {"A4の紙と12B室", "v1.2.3", "こんにちは", "", "  "}) {
        EXPECT_EQ(normalize_lang(text, "ja"), std::string(text)) << text;
    }
}

TEST(JapaneseGrammar, AlignedSpansPointAtTheirInput) {
    const std::string input = "3月の会議は2024年3月15日(9:30)に$5で。";
    auto aligned = normalize_aligned(input, "ja");
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->text, "san 月の会議は ni sen ni juu yon nen san gatsu juu go nichi(ku ji san juppun)に go doru で。");
    EXPECT_EQ(aligned->text, normalize_lang(input, "ja"));
    spanchecks::expectSpans(input, *aligned, {
        {"3", "san", "cardinal"},
        {"月の会議は", "月の会議は", "word"},
        {"2024年3月15日", "ni sen ni juu yon nen san gatsu juu go nichi", "date"},
        {"(", "(", "punctuation"},
        {"9:30", "ku ji san juppun", "time"},
        {")", ")", "punctuation"},
        {"に", "に", "word"},
        {"$5", "go doru", "money"},
        {"で。", "で。", "word"},
    });
}

}  // namespace
}  // namespace textnorm::fst
