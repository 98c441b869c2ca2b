/*
 * Pins the reader for spoken digit strings: telephone numbers, country codes, dotted groups,
 * identity numbers and letter-and-number codes. Parse tells these forms apart by cues such as
 * "plus", "dot", "ssn" or single letters, and otherwise groups the digits by how many there are.
 * The last tests call the digit reader and the word-class helpers directly, which helps to tell a
 * misread word from a wrong grouping.
 */
#include "textnorm/itn/en/telephone.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace itn_en_telephone_test {

namespace telephone = textnorm::itn::en::telephone;

struct Case {
    const char* input;
    std::optional<std::string> expected;
};

void expect_table(std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(telephone::parse(c.input), c.expected) << c.input;
    }
}

// Grouping follows the digit count, not the word count: "twelve thirty four" gives four digits.
// Seven to nine digits split after the third, ten split 3-3-4, and eleven set the first digit
// apart. Twelve and thirteen split 3, 4, the rest, 4, so twelve give "123 4567 8 9012". Two or
// four digits alone are declined.
TEST(EnTelephone, TelephoneNumbers) {
    expect_table({
        {"one two three", "123"},
        {"one two", std::nullopt},
        {"one two three four", std::nullopt},
        {"five five five one two three four", "555-1234"},
        {"Five Five Five One Two Three Four", "555-1234"},
        {"five five five one two three four five six seven", "555-123-4567"},
        {"one five five five one two three four five six seven", "1 555-123-4567"},
        {"one two three four five six seven eight nine zero one two", "123 4567 8 9012"},
        {"one two three four five six seven eight nine zero one two three", "123 4567 89 0123"},
        {"one two three four five six seven eight", "123-45678"},
        {"one eight hundred five five five", std::nullopt},
        {"double five", std::nullopt},
        {"five double five one two three four", "555-1234"},
        {"triple five one two three four", "555-1234"},
        {"five five five twelve thirty four", "555-1234"},
        {"oh five five one two three four", "055-1234"},
        {"hello there", std::nullopt},
    });
}

// The code takes two digits, from one word or several: "forty four" and "one two" both fill it.
// The remaining digits are grouped on their own, so seven ones become +11 and 111-11. With nothing
// left after the code, the span is declined.
TEST(EnTelephone, CountryCodes) {
    expect_table({
        {"plus forty four two zero seven nine four six zero one two three", "+44 207-946-0123"},
        {"plus one two three four five six seven eight nine zero one", "+12 345-678901"},
        {"plus one five five five one two three four five six seven", "+15 551-234567"},
        {"plus forty", std::nullopt},
        {"plus one two", std::nullopt},
        {"plus forty one two", "+41 2"},
        // The number starts after the code's own words, not at an earlier
        // repetition of the same words.
        {"plus one one one one one one one", "+11 111-11"},
        {"plus  forty four  two zero seven", "+44 207"},
    });
}

// Each side of a "dot" is read as digits and joined, not summed: "five hundred" adds "5" and then
// "100", which gives 1.5100.
TEST(EnTelephone, DottedGroups) {
    expect_table({
        {"one nine two dot one six eight dot zero dot one", "192.168.0.1"},
        {"one nine two dot one six eight", "192.168"},
        {"one dot five", "1.5"},
        {"ten dot zero dot zero dot one", "10.0.0.1"},
        {"twenty one dot double five", "21.55"},
        {"one dot banana", std::nullopt},
        {"one dot", std::nullopt},
        {"one dot five hundred", "1.5100"},
    });
}

// The first nine digits are grouped 3-2-4 and a tenth is dropped, while eight are too few. A
// missing "is" is added. "SSN" keeps its case, but "My" comes out in lower case.
TEST(EnTelephone, IdentityNumbers) {
    expect_table({
        {"my ssn is one two three four five six seven eight nine", "my ssn is 123-45-6789"},
        {"My SSN is one two three four five six seven eight nine", "my SSN is 123-45-6789"},
        {"ssn one two three four five six seven eight nine", "ssn is 123-45-6789"},
        {"ssn is one two three four five six seven eight nine zero", "ssn is 123-45-6789"},
        {"ssn is double one two three four five six seven eight", "ssn is 112-34-5678"},
        {"ssn one two three four five six seven eight", std::nullopt},
        {"ssn is unknown", std::nullopt},
        // Letters inside another word are no keyword: the text is read as a
        // telephone number instead.
        {"lessness one two three four five six seven eight nine", "123-456789"},
        {"lessness", std::nullopt},
    });
}

// Single letters are joined, and known acronyms are put in upper case, so "g p u" becomes "GPU"
// while "r t x" stays "rtx". A number must be present: "a b c" is declined.
TEST(EnTelephone, LetterAndNumberCodes) {
    expect_table({
        {"g p u forty ninety", "GPU 4090"},
        {"r t x forty ninety", "rtx 4090"},
        {"three x four", "3x4"},
        {"g p u one", "GPU 1"},
        {"a one", "a 1"},
        {"u s b three", "USB 3"},
        {"model a twenty twenty", "model a 2020"},
        {"b nineteen ninety", "b 1990"},
        {"c forty two", "c 42"},
        {"one a", "1a"},
        {"a b c", std::nullopt},
        {"three point five", std::nullopt},
        {"one, two", std::nullopt},
    });
}

// "double" and "triple" repeat all digits of the next word, so "double twelve" is 1212; with no
// word after them the text is declined.
TEST(EnTelephone, DigitReader) {
    const Case cases[] = {
        {"one two three", "123"},
        {"double five", "55"},
        {"double twelve", "1212"},
        {"triple nine", "999"},
        {"triple", std::nullopt},
        {"forty two", "42"},
        {"banana", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(telephone::words_to_digits(c.input), c.expected) << c.input;
    }
}

// The acronym lookup expects lower case, and has_scale_word matches whole words only, so
// "hundreds" does not count.
TEST(EnTelephone, WordClasses) {
    EXPECT_EQ(telephone::digit_of("o"), '0');
    EXPECT_EQ(telephone::digit_of("nine"), '9');
    EXPECT_EQ(telephone::digit_of("ten"), std::nullopt);
    EXPECT_TRUE(telephone::is_teen("nineteen"));
    EXPECT_FALSE(telephone::is_teen("twenty"));
    EXPECT_TRUE(telephone::is_tens("ninety"));
    EXPECT_FALSE(telephone::is_tens("ten"));
    EXPECT_TRUE(telephone::has_scale_word("one crore two"));
    EXPECT_FALSE(telephone::has_scale_word("hundreds"));
    EXPECT_TRUE(telephone::is_known_acronym("hdmi"));
    EXPECT_FALSE(telephone::is_known_acronym("HDMI"));
}

}  // namespace itn_en_telephone_test
