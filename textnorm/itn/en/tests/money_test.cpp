/*
 * Checks that spoken sums of money become a currency sign with an amount, from plain dollars to
 * scaled amounts and parts in cents. The converter is tested on whole phrases first and then at
 * the 128-bit limit. Two helper readers follow: one keeps spelled digits as text, the other turns
 * colloquial prices into integers.
 */
#include "textnorm/itn/en/money.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace itn_en_money_test {

namespace money = textnorm::itn::en::money;

// A nullopt expectation means that the phrase must stay unconverted.
struct Case {
    const char* input;
    std::optional<std::string> expected;
};

TEST(EnMoney, GoldenTable) {
    // Number and currency word must agree: "one dollar" reads, "one dollars" does not. Small parts
    // are padded to two digits, so "five dollars five" is "$5.05", and the cent word may be left
    // out. Scale words stay words: "five million yen" is "¥5 million". Yuan is written after the
    // amount instead of as a sign in front.
    const Case cases[] = {
        {"five dollars", "$5"},
        {"  Five Dollars ", "$5"},
        {"one dollars", std::nullopt},
        {"two dollars", "$2"},
        {"one dollar", "$1"},
        {"One Dollar", "$1"},
        {"a dollar", std::nullopt},
        {"five million won", "₩5 million"},
        {"five million yen", "¥5 million"},
        {"two trillion won", "₩2 trillion"},
        {"one point five billion yuan", "1.5 billion yuan"},
        {"three billion yuan", "3 billion yuan"},
        {"one point five billion yen", std::nullopt},
        {"three point two five million dollars", "$3.25 million"},
        {"two point five Million dollars", "$2.5 Million"},
        {"five Million dollars", "$5 Million"},
        {"twenty five million dollars", "$25 million"},
        {"one point two point three million dollars", std::nullopt},
        {"five point two five dollars", "$5.25"},
        {"point zero five dollars", "$.05"},
        {"point five dollars", "$.5"},
        {"one point twenty five dollars", std::nullopt},
        {"five dollars and one cent", "$5.01"},
        {"one dollar and fifty cents", "$1.50"},
        {"ten united states dollars and ten cents", "$10.10"},
        {"five dollars and twenty cents", "$5.20"},
        {"five dollars and one hundred fifty cents", "$5.150"},
        {"five dollars twenty cents", "$5.20"},
        {"five dollars twenty", "$5.20"},
        {"five dollars five", "$5.05"},
        {"five dollars one hundred", std::nullopt},
        {"twelve hundred dollars", "$1200"},
        {"twenty five hundred dollars", "$2500"},
        {"one fifty dollars", "$150"},
        {"nine ninety nine dollars", "$999"},
        {"five thousand five hundred dollars", "$5500"},
        {"one two three dollars", "$123"},
        {"one cent", "$0.01"},
        {"seven cents", "$0.07"},
        {"twenty cents", "$0.20"},
        {"one hundred cents", "$0.100"},
        {"dollars", std::nullopt},
        {"cents", std::nullopt},
        {"five", std::nullopt},
        {"five euros", std::nullopt},
        {"seven hundred and ninety euros fifty four cents", "\u20AC790.54"},
        {"one euro five cents", "\u20AC1.05"},
        {"two pounds ten pence", "\u00A32.10"},
        {"two pounds pence", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(money::parse(c.input), c.expected) << c.input;
    }
}

// Amounts past the 128-bit range are no amounts, never wrapped values.
TEST(EnMoney, OverflowIsNoAmount) {
    std::string nines;  // 39 digit words: beyond the largest 128-bit value
    // Each word ends in a space so that a currency or scale word can follow directly.
    for (int i = 0; i < 39; ++i) nines += "nine ";
    // The large amount that fits comes first, to show that the declines below are caused by
    // overflow.
    EXPECT_EQ(money::parse("nine hundred ninety nine sextillion dollars"), "$999000000000000000000000");
    EXPECT_EQ(money::parse(nines + "dollars"), std::nullopt);
    // The scale word stays text, but the number in front of it must still fit.
    EXPECT_EQ(money::parse(nines + "million dollars"), std::nullopt);
    // An overflow in the cents voids the whole amount; the readable "five dollars" is not returned
    // by itself.
    EXPECT_EQ(money::parse("five dollars and " + nines + "cents"), std::nullopt);
    EXPECT_EQ(money::parse(nines + "cents"), std::nullopt);
}

// The result is text, so leading zeros survive: "oh five" is "05". Empty input gives an empty
// string and not a decline, which a caller has to tell apart. Capitals and words above nine
// decline.
TEST(EnMoney, SpelledDigits) {
    EXPECT_EQ(money::spelled_digits("two five"), "25");
    EXPECT_EQ(money::spelled_digits("oh five"), "05");
    EXPECT_EQ(money::spelled_digits("o zero"), "00");
    EXPECT_EQ(money::spelled_digits(""), "");
    EXPECT_EQ(money::spelled_digits("twenty"), std::nullopt);
    EXPECT_EQ(money::spelled_digits("Five"), std::nullopt);
}

// Prices said in two groups are put side by side: "one fifty" is 1 then 50, so 150, and "nine
// ninety nine" is 999. A leading "oh" before a tens word is refused.
TEST(EnMoney, WordsToAmount) {
    EXPECT_EQ(money::words_to_amount("twelve hundred"), 1200);
    EXPECT_EQ(money::words_to_amount("one fifty"), 150);
    EXPECT_EQ(money::words_to_amount("nine ninety nine"), 999);
    EXPECT_EQ(money::words_to_amount("oh fifty"), std::nullopt);
    EXPECT_EQ(money::words_to_amount("one five"), 15);
    EXPECT_EQ(money::words_to_amount("one hundred"), 100);
    EXPECT_EQ(money::words_to_amount("banana"), std::nullopt);
}

}  // namespace itn_en_money_test
