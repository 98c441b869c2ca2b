/*
 * Checks the German ordinal, decimal and fraction converters against exact written output, with
 * std::nullopt for phrases they must decline. Each converter has a golden table run through
 * expect_table. Fractions get two further tests, one calling the denominator lookup directly and
 * one feeding parse a very long phrase.
 */
#include "textnorm/testing/Golden.h"
#include "textnorm/itn/de/decimal.h"
#include "textnorm/itn/de/fraction.h"
#include "textnorm/itn/de/ordinal.h"

namespace de = textnorm::itn::de;
using textnorm::test_support::OptionalGolden;

namespace {

TEST(DeOrdinal, GoldenTable) {
    // Ordinals below ten stay words in lower case, and from ten on they become a numeral with a
    // dot. A leading word such as "der" is kept only before a numeral, so "der erste" declines.
    // The forms ending in "-ten" decline too, with or without a leading word.
    const OptionalGolden rows[] = {
        {"erste", "erste"},
        {"Dritte", "dritte"},
        {"neuntes", "neuntes"},
        {"zweite", "zweite"},
        {"zehnte", "10."},
        {"elfter", "11."},
        {"zwölfte", "12."},
        {"zwanzigster", "20."},
        {"dreißigstes", "30."},
        {"einundzwanzigste", "21."},
        {"zweiundzwanzigste", "22."},
        {"zwei und zwanzigste", "22."},
        {"der einundzwanzigste", "der 21."},
        {"Der zwanzigste", "der 20."},
        {"beim zwanzigsten", std::nullopt},
        {"beim zwanzigstem", "beim 20."},
        {"am einundzwanzigsten", std::nullopt},
        {"der erste", std::nullopt},
        {"zweiten", std::nullopt},
        {"hundertste", std::nullopt},
        {"einhundertste", "100."},
        {"", std::nullopt},
        {"achtzehnte", "18."},
    };
    textnorm::test_support::expect_table(de::ordinal::parse, rows);
}

TEST(DeDecimal, GoldenTable) {
    // Words after "komma" are single digits, so "null null eins" keeps its zeros as 001 and
    // "zwanzig" declines. Without a comma, "millionen" is enough to make a reading but "tausend"
    // is not, and a minus sign is accepted only together with a comma.
    const OptionalGolden rows[] = {
        {"drei komma eins vier", "3,14"},
        {"null komma fünf", "0,5"},
        {"komma fünf", "0,5"},
        {"minus zwei komma fünf", "-2,5"},
        {"zwei komma fünf millionen", "2,5 millionen"},
        {"eins komma null null eins tausend", "1,001 tausend"},
        {"drei komma zwanzig", std::nullopt},
        {"eins komma zwei komma drei", std::nullopt},
        {"drei komma", std::nullopt},
        {"drei komma millionen", std::nullopt},
        {"zwei millionen", "2 millionen"},
        {"eine milliarde", "1 milliarde"},
        {"Zwei Billionen", "2 billionen"},
        {"millionen", std::nullopt},
        {"drei tausend", std::nullopt},
        {"minus zwei millionen", std::nullopt},
        {"drei", std::nullopt},
    };
    textnorm::test_support::expect_table(de::decimal::parse, rows);
}

TEST(DeFraction, GoldenTable) {
    // The words before the denominator can belong to either side. "drei hundert zwanzigstel" is 3
    // over 100 + 20, and "zwei drei zwanzigstel" is 2 over 3 + 20, but "zwei drei viertel" is the
    // mixed number 2 3/4.
    const OptionalGolden rows[] = {
        {"drei viertel", "3/4"},
        {"ein halb", "1/2"},
        {"null drittel", "0/3"},
        {"minus ein viertel", "-1/4"},
        {"drei zwanzigstel", "3/20"},
        {"drei hundert zwanzigstel", "3/120"},
        {"zwei drei zwanzigstel", "2/23"},
        {"drei tausendstel", std::nullopt},
        {"zwei drei viertel", "2 3/4"},
        {"zwei ein halb", "2 1/2"},
        {"minus zwei ein halb", "-2 1/2"},
        {"Fünf Achtel", "5/8"},
        {"einhalb", std::nullopt},
        {"viertel", std::nullopt},
        {"drei äpfel viertel", std::nullopt},
        {"", std::nullopt},
    };
    textnorm::test_support::expect_table(de::fraction::parse, rows);
}

TEST(DeFraction, DenominatorValues) {
    EXPECT_TRUE(de::fraction::denominator_value("halbem") == 2);
    EXPECT_TRUE(de::fraction::denominator_value("dreissigstel") == 30);
    EXPECT_TRUE(de::fraction::denominator_value("hundertstel") == 100);
    // Zero comes back as a real value: an empty optional would compare unequal to 0 and fail here.
    // Callers must therefore handle a zero denominator themselves.
    EXPECT_TRUE(de::fraction::denominator_value("nulltel") == 0);
    // The lookup is case-sensitive, so text has to be lower-cased before it gets here.
    EXPECT_FALSE(de::fraction::denominator_value("Viertel").has_value());
    EXPECT_FALSE(de::fraction::denominator_value("tausendstel").has_value());
}

TEST(DeFraction, LongNumberPhraseDoesNotSearchEverySplit) {
    // Builds 5001 words. Reading the rest of the phrase again at every possible split would take
    // millions of word reads, which would show up as running time, since the assertion only checks
    // the result.
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "und ";
    text += "zwanzigstel";
    EXPECT_EQ(de::fraction::parse(text), std::nullopt);
}

}  // namespace
