/*
 * Checks how whole numbers become lists of spoken words in Hindi, French and Spanish, and how a
 * run of digits in text becomes one phoneme string. The word tables are artificial: a value shows
 * its own key in angle brackets, so an expected list reads as the sequence of lookups. Tests
 * replace single entries where the spelling of a word decides the result.
 */
#include "ombrisonic/tts/morvane/MorvaneG2P.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace N = MorvaneNumberWords;
using Pieces = std::vector<std::string>;

// Values name their keys; French ones carry a stress mark.
MorvaneStringTable namedTable(const std::string& mark) {
    MorvaneStringTable table;
    for (int n = 0; n < 100; ++n) table[std::to_string(n)] = mark + "<" + std::to_string(n) + ">";
    // Above 99 only the full hundreds have entries, so 250 has to be built from 200 and 50.
    for (int n = 100; n < 1000; n += 100) table[std::to_string(n)] = mark + "<" + std::to_string(n) + ">";
    for (const char* word : {"thousand", "lakh", "crore", "million", "millions", "milliard", "milliards", "100+",
                             "mill\u00F3n", "millones"}) {
        table[word] = mark + "<" + word + ">";
    }
    return table;
}

TEST(MorvaneNumberWordsTest, Hindi) {
    // Hindi groups by thousand, lakh (100,000) and crore (10,000,000). 150000 is 1 lakh and 50
    // thousand; 1500000000 is 150 crore, whose count is itself split into 100 and 50.
    const auto t = namedTable("");
    EXPECT_EQ(N::hindi(150000, t), (Pieces{"<1>", "<lakh>", "<50>", "<thousand>"}));
    EXPECT_EQ(N::hindi(250, t), (Pieces{"<200>", "<50>"}));
    EXPECT_EQ(N::hindi(0, t), (Pieces{"<0>"}));
    EXPECT_EQ(N::hindi(1500000000, t), (Pieces{"<100>", "<50>", "<crore>"}));
}

TEST(MorvaneNumberWordsTest, FrenchKeepsStressOnTheLastWordOnly) {
    // Every table value carries the mark, so its absence on earlier words shows that it was
    // removed. 1000 is said without a "one", while a single million gets an article that does not
    // come from the table.
    const auto t = namedTable("\u02C8");
    const std::string s = "\u02C8";
    EXPECT_EQ(N::french(1000, t, true), (Pieces{s + "<thousand>"}));
    EXPECT_EQ(N::french(2000, t, true), (Pieces{"<2>", s + "<thousand>"}));
    EXPECT_EQ(N::french(1000000, t, true), (Pieces{"\u0153\u0303", s + "<million>"}));
    EXPECT_EQ(N::french(3000021, t, true), (Pieces{"<3>", "<millions>", s + "<21>"}));
    EXPECT_EQ(N::french(0, t, true), (Pieces{s + "<0>"}));
}

TEST(MorvaneNumberWordsTest, Spanish) {
    auto t = namedTable("");
    // Real spellings are needed because the ending matters: before "thousand" the word for 21
    // loses its final o, while the word for 11 ends differently and stays whole.
    t["21"] = "bejntiuno";
    t["11"] = "onθe";
    t["1"] = "uno";
    EXPECT_EQ(N::spanish(21000, t), (Pieces{"bejntiun", "<thousand>"}));
    EXPECT_EQ(N::spanish(11000, t), (Pieces{"onθe", "<thousand>"}));
    EXPECT_EQ(N::spanish(21000000, t), (Pieces{"bejntiuno", "<millones>"}));
    EXPECT_EQ(N::spanish(1500000, t), (Pieces{"<mill\u00F3n>", "<500>", "<thousand>"}));
    // 100 has two forms: the "100+" entry when something follows, as in 150, and the plain one
    // when it stands alone.
    EXPECT_EQ(N::spanish(150, t), (Pieces{"<100+>", "<50>"}));
    EXPECT_EQ(N::spanish(100, t), (Pieces{"<100>"}));
    EXPECT_EQ(N::spanish(0, t), (Pieces{"<0>"}));
}

TEST(MorvaneNumberWordsTest, SpanishLenition) {
    // The first consonant softens according to the sound before it, and a leading stress mark is
    // skipped. d and the g sound soften after a vowel; d stays hard after n and l, though b
    // softens after l. "#" and an empty context leave the piece unchanged, as does a piece with no
    // consonant to change.
    const struct {
        const char* piece;
        const char* before;
        const char* expected;
    } cases[] = {
        {"dos", "n", "dos"},        {"dos", "e", "\u00F0os"},       {"dos", "#", "dos"},
        {"\u02C8dos", "e", "\u02C8\u00F0os"},                        {"dos", "l", "dos"},
        {"bes", "l", "\u03B2es"},   {"\u0261ato", "a", "\u0263ato"}, {"\u0261ato", "\u014B", "\u0261ato"},
        {"\u02C8", "a", "\u02C8"},  {"", "a", ""},                   {"bes", "", "bes"},
    };
    for (const auto& c : cases) EXPECT_EQ(N::spanishLenition(c.piece, c.before), c.expected) << c.piece << c.before;
}

TEST(MorvaneNumberWordsTest, DigitRuns) {
    auto t = namedTable("");
    t["2"] = "\u02C8dos";
    // The last argument is the sound before the number, and it affects the first word: "dos"
    // softens after e but not after n or at "#".
    EXPECT_EQ(N::sayDigitRun(U"2000", MorvaneLanguage::spanish, t, "n"), "\u02C8dos <thousand>");
    EXPECT_EQ(N::sayDigitRun(U"2000", MorvaneLanguage::spanish, t, "e"), "\u02C8\u00F0os <thousand>");
    EXPECT_EQ(N::sayDigitRun(U"2000", MorvaneLanguage::spanish, t, "#"), "\u02C8dos <thousand>");
    // A run of zeros is the number zero, said once.
    EXPECT_EQ(N::sayDigitRun(U"000", MorvaneLanguage::hindi, t, "#"), "<0>");
    EXPECT_EQ(N::sayDigitRun(U"\u0967\u0968", MorvaneLanguage::hindi, t, "#"), "<12>");
    // Nine digits are still read as one number: 12 crore, 34 lakh, 56 thousand, 789. With ten
    // digits each digit is said separately.
    EXPECT_EQ(N::sayDigitRun(U"123456789", MorvaneLanguage::hindi, t, "#"),
              "<12> <crore> <34> <lakh> <56> <thousand> <700> <89>");
    EXPECT_EQ(N::sayDigitRun(U"1234567890", MorvaneLanguage::hindi, t, "#"),
              "<1> \u02C8dos <3> <4> <5> <6> <7> <8> <9> <0>");
    // An English run or an empty table gives an empty string rather than an error.
    EXPECT_EQ(N::sayDigitRun(U"12", MorvaneLanguage::americanEnglish, t, "#"), "");
    EXPECT_EQ(N::sayDigitRun(U"12", MorvaneLanguage::french, {}, "#"), "");
}

}  // namespace
}  // namespace ombrisonic
