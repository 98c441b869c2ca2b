/*
 * Pins the number-word conversion with tables of input and expected output, in English and German.
 * Whole texts go through convertNumberWords, which puts digits in place of the number phrases it
 * accepts and returns the rest unchanged. The other two parsers take a single phrase or a single
 * German word and give no value when it is not a number.
 */
#include "talvero/NumberWords.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Neighbouring number words are added up, so "nineteen eighty four" is 19 + 80 + 4 = 103 and not a
// year. A lone "one" stays a word, eight words in a row still convert (36) while nine are left as
// they are, and a trailing "und" remains outside the number.
TEST(NumberWordsTest, ConvertGolden) {
    const std::vector<std::pair<std::string, std::string>> rows{
        {"twenty-one", "21"},
        {"twenty one", "21"},
        {"one hundred and five", "105"},
        {"two thousand twenty four", "2024"},
        {"one million two hundred thousand", "1200000"},
        {"nineteen eighty four", "103"},
        {"one two three", "6"},
        {"one", "one"},
        {"ein", "ein"},
        {"eins", "eins"},
        {"zwei", "2"},
        {"zero", "0"},
        {"hundred", "100"},
        {"a hundred", "a 100"},
        {"zweihundert", "200"},
        {"dreitausend", "3000"},
        {"tausend", "1000"},
        {"hunderttausend", "1000"},
        {"Jahrhundert", "100"},
        {"einundzwanzig", "21"},
        {"ein und zwanzig", "21"},
        {"zwei tausend", "zwei tausend"},
        {"zweihundertdreiundvierzig", "zweihundertdreiundvierzig"},
        {"around ten", "around ten"},
        {"one two three four five six seven eight", "36"},
        {"one two three four five six seven eight nine", "one two three four five six seven eight nine"},
        {"nine hundred ninety nine million", "999000000"},
        {"nineteen hundred million", "nineteen hundred million"},
        {"twenty\nfive", "twenty\nfive"},
        {"Twenty and TWENTY", "40"},
        {"I have twenty one cats and three dogs", "I have 21 cats and 3 dogs"},
        {"rock and roll", "rock and roll"},
        {"apples and twenty pears", "apples and 20 pears"},
        {"sechs und", "6 und"},
        {"and one", "and one"},
        {"eighteen", "18"},
        {"fünfundfünfzig Äpfel", "55 Äpfel"},
        {"no numbers here", "no numbers here"},
        // Words longer than any number word, holding a compound part or not.
        {"a Donaudampfschifffahrtsgesellschaftstausend b", "a 1000 b"},
        {"two Donaudampfschifffahrtsgesellschaftstausend", "two Donaudampfschifffahrtsgesellschaftstausend"},
        {"Donaudampfschifffahrtsgesellschaftskapitaen one two", "Donaudampfschifffahrtsgesellschaftskapitaen 3"},
        {"", ""},
    };
    // The input is streamed as the message, since a failure inside the loop would otherwise not
    // tell which row it was.
    for (const auto& [input, expected] : rows) EXPECT_EQ(talvero::convertNumberWords(input), expected) << input;
}

// "one" alone has no value, yet "one one" is 2 and "one thousand" is 1000, so the refusal is for
// the whole phrase and not for the word. In German compounds a unit before "und" needs a ten after
// it: "dreiundzwanzig" is 3 + 20 = 23, "dreiundzehn" nothing.
TEST(NumberWordsTest, ParseGolden) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> phrases{
        {"twenty-one", 21},
        {"and", std::nullopt},
        {"one", std::nullopt},
        {"one one", 2},
        {"thousand", 1000},
        {"one thousand", 1000},
        {"two hundred", 200},
        {"zehn und elf", 21},
        {"around", std::nullopt},
        {"million", 1000000},
        {"ninety-nine thousand", 99000},
    };
    for (const auto& [phrase, expected] : phrases) EXPECT_EQ(talvero::parseNumberPhrase(phrase), expected) << phrase;

    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> words{
        {"dreißig", 30},         {"siebenhundert", 700},       {"neunzehntausend", 19000},
        {"xhundert", 100},       {"dreiundzwanzig", 23},       {"dreiundzehn", std::nullopt},
        {"und", std::nullopt},   {"undzwanzig", std::nullopt}, {"ZWEI", 2},
        {"hallo", std::nullopt},
    };
    for (const auto& [word, expected] : words) EXPECT_EQ(talvero::parseGermanNumberWord(word), expected) << word;
}

}  // namespace
