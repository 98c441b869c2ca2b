/*
 * Pins how Spanish number words become integers and how whole spans become digits. words_to_number
 * is the strict core: it takes lower-case, correctly accented words and returns nothing when the
 * text is unreadable or the value leaves the signed 128-bit range. parse sits above it and adds
 * capitals, "menos", "entre ... y ..." and the spans that must stay words. The remaining tests fix
 * the single-digit lookup and the sizes of the word tables.
 */
#include "textnorm/itn/es/cardinal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace cardinal = textnorm::itn::es::cardinal;

namespace {

struct NumberCase {
    const char* text;
    std::optional<std::string> expected;  // decimal digits, nothing when unreadable
};

// Writes the value in decimal by taking the last digit with % 10 and putting it in front: 120
// gives "0", then "20", then "120". It expects a value of zero or more, since the loop does not
// run for a negative one and the result would be empty.
std::string digits(cardinal::Int128 value) {
    std::string out;
    // Zero never enters the loop, so without this line it would come out as an empty string.
    if (value == 0) return "0";
    while (value > 0) {
        out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return out;
}

TEST(EsCardinalWordsToNumber, ReadsTheTables) {
    // Small numbers add up and a scale word multiplies the group before it: "un millón quinientos
    // mil" is 1 * 10^6 + 500 * 10^3 = 1500000. A scale with nothing before it counts once, so
    // "millones" is 1000000. Plain addition also explains "cinco cinco" as 10 and "tres veinte" as
    // 23. In "ciento un mil" the "un" is not leading, so it counts: 101 * 1000.
    const NumberCase cases[] = {
        {"ciento veinte", "120"},
        {"doscientas mil", "200000"},
        {"un millón quinientos mil", "1500000"},
        {"dos mil millones", "2000000000"},
        {"mil", "1000"},
        {"millones", "1000000"},
        {"veintiún", "21"},
        {"veinte uno", "21"},
        {"treinta y dos", "32"},
        {"ciento uno", "101"},
        {"cinco cinco", "10"},
        {"tres veinte", "23"},
        {"dos millones trescientos mil", "2300000"},
        {"doscientos treinta y cinco", "235"},
        {"mil billones", "1000000000000000"},
        {"mil trillones", "1000000000000000000000"},
        {"un billón", "1000000000000"},
        {"un cuatrillón", "1000000000000000000000000"},
        {"un mil", "1000"},
        // A leading "un" or "una" before any other number word is the article.
        {"un quince", std::nullopt},
        {"una veinte", std::nullopt},
        {"un treinta y cinco", std::nullopt},
        {"ciento un mil", "101000"},
        {"  cero  ", "0"},
        {"cero cero", std::nullopt},
        {"y", std::nullopt},
        {"y y", std::nullopt},
        {"", std::nullopt},
        {"Mil", std::nullopt},
        {"dieciseis", std::nullopt},
        {"veintidos", std::nullopt},
        {"menos cinco", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto value = cardinal::words_to_number(c.text);
        if (c.expected) {
            // ASSERT leaves the test here when nothing was read, because the next line
            // dereferences the optional. The rest of the table is then not checked in that run.
            ASSERT_TRUE(value.has_value()) << c.text;
            EXPECT_EQ(digits(*value), *c.expected) << c.text;
        } else {
            EXPECT_FALSE(value.has_value()) << c.text;
        }
    }
}

TEST(EsCardinalWordsToNumber, OverflowIsNotANumber) {
    // 10^15 * 10^24 = 10^39 exceeds the signed 128-bit range (about 1.7 * 10^38).
    EXPECT_FALSE(cardinal::words_to_number("mil mil mil mil mil cuatrillones").has_value());
    // A sum past the range fails too: 9 * 10^37 twice.
    EXPECT_FALSE(cardinal::words_to_number(
                     "noventa mil mil mil mil cuatrillones noventa mil mil mil mil cuatrillones")
                     .has_value());
    // "mil" keeps multiplying the open group.
    std::string thousands = "uno";
    // Fourteen factors of 1000 make 10^42. Thirteen, or 10^39, would already be past the limit.
    for (int i = 0; i < 14; ++i) thousands += " mil";
    EXPECT_FALSE(cardinal::words_to_number(thousands).has_value());
    // Just below the limit still reads: 10^24 * 10^3 * 10^3 = 10^30.
    const auto big = cardinal::words_to_number("mil mil cuatrillones");
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(digits(*big), "1" + std::string(30, '0'));
}

TEST(EsCardinalWordsToNumber, LongInputIsLinear) {
    std::string many;
    // Each "uno" adds one, so the sum equals the number of repeats. The loop also leaves a
    // trailing space, which the reader has to accept.
    for (int i = 0; i < 20000; ++i) many += "uno ";
    const auto value = cardinal::words_to_number(many);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(digits(*value), "20000");
}

// The lookup does no case folding, so "Dos" fails and a caller has to lower the word first. "diez"
// is a number word but has two digits, so it is rejected as well.
TEST(EsCardinalWordToDigit, ExactWordsOnly) {
    EXPECT_EQ(cardinal::word_to_digit("cero"), 0);
    EXPECT_EQ(cardinal::word_to_digit("un"), 1);
    EXPECT_EQ(cardinal::word_to_digit("una"), 1);
    EXPECT_EQ(cardinal::word_to_digit("nueve"), 9);
    EXPECT_FALSE(cardinal::word_to_digit("diez").has_value());
    EXPECT_FALSE(cardinal::word_to_digit("Dos").has_value());
}

struct ParseCase {
    const char* span;
    std::optional<std::string> expected;
};

// A lone digit word or article comes back as spoken, while larger numbers become digits. Bare runs
// such as "dos tres" are declined rather than summed, yet after a scale the words do add up: "mil
// dos tres cuatro" is 1000 + 2 + 3 + 4 = 1009. In "entre cinco y diez" both ends must be readable,
// otherwise the whole span is declined.
TEST(EsCardinalParse, GoldenTable) {
    const ParseCase cases[] = {
        {"veinticinco", "25"},
        {"Veinte", "20"},
        {"menos cinco", "-5"},
        {"menos mil", "-1000"},
        {"entre cinco y diez", "entre 5 y 10"},
        {"entre cinco", std::nullopt},
        {"entre cinco y nada", std::nullopt},
        {", tres", ", tres"},
        {", veinticinco", ", 25"},
        {", nada", std::nullopt},
        // Digits said one by one are no sum after a comma either.
        {", tres cuatro cinco", std::nullopt},
        {", dos tres", std::nullopt},
        {"tres", "tres"},
        {"cero", "cero"},
        // The article alone stays a word.
        {"un", "un"},
        {"Un", "Un"},
        {"un millón", "1000000"},
        {"dos tres", std::nullopt},
        {"veinte treinta cuarenta cincuenta", std::nullopt},
        {"mil dos tres cuatro", "1009"},
        {"", std::nullopt},
        {"hola", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cardinal::parse(c.span), c.expected) << c.span;
}

// The sizes are exact, so adding or removing a table word means updating the count here too.
TEST(EsCardinalTables, SizesAndHelpers) {
    EXPECT_EQ(cardinal::ONES().size(), 34u);
    EXPECT_EQ(cardinal::TENS().size(), 7u);
    EXPECT_EQ(cardinal::HUNDREDS().size(), 18u);
    EXPECT_EQ(cardinal::SCALES().size(), 11u);
    EXPECT_EQ(cardinal::PASSTHROUGH().size(), 11u);
    EXPECT_TRUE(cardinal::has_hundreds_or_scale_word("dos mil"));
    EXPECT_TRUE(cardinal::has_hundreds_or_scale_word("cien"));
    // "milésimo" begins with "mil" but is another word, so the helper must compare whole words,
    // not prefixes.
    EXPECT_FALSE(cardinal::has_hundreds_or_scale_word("milésimo veinte"));
}

}  // namespace
