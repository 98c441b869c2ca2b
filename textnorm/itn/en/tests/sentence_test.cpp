#include "textnorm/ruvo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace itn_en_sentence_test {

struct Freed {
    void operator()(char* s) const { ruvo_free_string(s); }
};
using Owned = std::unique_ptr<char, Freed>;

std::string take(char* s) {
    const Owned owned(s);
    return owned ? std::string(owned.get()) : std::string("<null>");
}

struct Row {
    std::string_view input;
    std::string_view expected;
};

TEST(EnSentence, NumbersWhitelistAndPunctuation) {
    const Row rows[] = {
        {"i have twenty one apples", "i have 21 apples"},
        {"one hundred and five people came", "105 people came"},
        {"she finished twenty first", "she finished 21st"},
        {"add three quarters of a cup", "add 3/4 of a cup"},
        {"add two and a half cups", "add 2 and a half cups"},
        {"pi is three point one four", "pi is 3.14"},
        {"doctor smith is here", "dr. smith is here"},
        {"Doctor Smith", "Dr. Smith"},
        {"he misses the bus", "he misses the bus"},
        {"the doctors are saintly", "the doctors are saintly"},
        {"is it true question mark", "is it true ?"},
        {"minus forty", "-40"},
        {"zero", "zero"},
        {"Twelve", "Twelve"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(take(ruvo_normalize_sentence_lang(std::string(row.input).c_str(), "en")), row.expected)
            << row.input;
        EXPECT_EQ(take(ruvo_normalize_sentence(std::string(row.input).c_str())), row.expected) << row.input;
    }
}

TEST(EnSentence, Options) {
    // aviation numbers: digit groups instead of sums
    EXPECT_EQ(take(ruvo_normalize_sentence_with_options("flight seven forty seven", 1, 16, 0)),
              "flight 747");
    // the expression entry tries the aviation reader before its own chain
    EXPECT_EQ(take(ruvo_normalize_with_options("seven forty seven", 1, 0)), "747");
    EXPECT_EQ(take(ruvo_normalize_with_options("one hundred and five", 1, 0)), "105");
    // a lone "second" stays a word, with the option or without it; after
    // "the" it is the ordinal, unless the option keeps small numbers as words
    EXPECT_EQ(take(ruvo_normalize_sentence_with_options("second", 0, 16, 1)), "second");
    EXPECT_EQ(take(ruvo_normalize_sentence_with_options("second", 0, 16, 0)), "second");
    EXPECT_EQ(take(ruvo_normalize_sentence_with_options("the second time", 0, 16, 0)), "the 2nd time");
}

TEST(EnExpression, WordAndNumberForms) {
    const Row rows[] = {
        {"b two", "b2"},
        {"twenty three.", "23 ."},
        {"one point five million", "1.5 million"},
        {"  nothing here  ", "nothing here"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(take(ruvo_normalize(std::string(row.input).c_str())), row.expected) << row.input;
    }
}

TEST(EnExpression, LongInputsStayBounded) {
    // Long chains of number words through the C interface: read iteratively,
    // each converter declines or converts without deep nesting.
    std::string heads;
    for (int i = 0; i < 20000; ++i) heads += "nineteen hundred ";
    heads += "apples";
    const std::string out = take(ruvo_normalize(heads.c_str()));
    EXPECT_EQ(out.substr(out.size() - 6), "apples");

    std::string digits;
    for (int i = 0; i < 60; ++i) digits += "nine ";
    // Sixty nines do not fit 128 bits: never a wrapped number.
    const std::string read = take(ruvo_normalize_sentence(digits.c_str()));
    EXPECT_EQ(read.find('-'), std::string::npos);
}

}  // namespace itn_en_sentence_test

namespace itn_en_sentence_test {

// A whitelist phrase rewrites only its own words: the numbers after it read
// as they would without it.
TEST(EnSentence, WhitelistSpanKeepsTheNumbersAfterIt) {
    const std::string plain = take(ruvo_normalize_sentence("i met smith at five"));
    EXPECT_EQ(take(ruvo_normalize_sentence("i met doctor smith at five")), "i met dr. smith at " + plain.substr(plain.rfind(' ') + 1));
    EXPECT_EQ(take(ruvo_normalize_sentence("doctor smith paid twenty one dollars")),
              take(ruvo_normalize_sentence("smith paid twenty one dollars")).insert(0, "dr. "));
    EXPECT_EQ(take(ruvo_normalize_sentence("my s and p five hundred fund")), "my S&P 500 fund");
    EXPECT_EQ(take(ruvo_normalize_sentence("ask misses Smith about twenty one")),
              "ask mrs. Smith about 21");
}

// A number between or beside phrases reads as it does with the phrases gone.
TEST(EnSentence, WhitelistSpanNeverSwallowsANumberBetweenPhrases) {
    struct Case {
        std::string_view input;
        std::string_view without_phrases;  // the number alone
        std::string_view before;           // what the phrases before it become
        std::string_view after;
    };
    const Case cases[] = {
        {"doctor five saint", "five", "dr. ", " st."},
        {"doctor twenty one saint", "twenty one", "dr. ", " st."},
        {"doctor smith five", "five", "dr. smith ", ""},
        {"saint twenty one", "twenty one", "st. ", ""},
        {"twenty one doctor", "twenty one", "", " dr."},
        {"for example seven saint", "seven", "e.g. ", " st."},
        {"ask misses Smith twenty one doctor", "twenty one", "ask mrs. Smith ", " dr."},
        {"my s and p five hundred fund and twenty one", "twenty one", "my S&P 500 fund and ", ""},
    };
    for (const Case& c : cases) {
        const std::string number = take(ruvo_normalize_sentence(std::string(c.without_phrases).c_str()));
        const std::string expected = std::string(c.before) + number + std::string(c.after);
        EXPECT_EQ(take(ruvo_normalize_sentence_lang(std::string(c.input).c_str(), "en")), expected) << c.input;
        EXPECT_EQ(take(ruvo_normalize_sentence(std::string(c.input).c_str())), expected) << c.input;
    }
    // The phrases that read today still read.
    const Row rows[] = {
        {"doctor and saint", "dr. and st."},
        {"Doctor Smith and Saint Paul", "Dr. Smith and St. Paul"},
        {"he misses the bus and misses Brown", "he misses the bus and mrs. Brown"},
        {"buy s and p five hundred for example", "buy S&P 500 e.g."},
        {"r t x", "VOV"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(take(ruvo_normalize_sentence(std::string(row.input).c_str())), row.expected) << row.input;
    }
}

}  // namespace itn_en_sentence_test
