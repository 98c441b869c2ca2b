/*
 * Runs read_money over a small made-up word set and checks which reading each text gets. The sign
 * tables point at the currencies, and the two callbacks wrap what they are given in different
 * brackets, so an expected string shows whether the scale or the plain path ran, and with which
 * number and currency. A row expecting nullopt is text that must not read as money.
 */
#include "textnorm/tn/money_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::money_reader_test {

struct Currency {
    std::string_view name;
};

constexpr Currency kDollar{"dollars"};
constexpr Currency kRupee{"rupees"};
constexpr Currency kEuro{"euros"};
// Order matters: "Rs." stands before "Rs" because the first sign that fits wins; swapped, "Rs.
// 1,000" would leave its full stop in front of the number.
constexpr std::array<CurrencySign<Currency>, 3> kBefore{{{"Rs.", &kRupee}, {"Rs", &kRupee}, {"$", &kDollar}}};
constexpr std::array<CurrencySign<Currency>, 2> kAfter{{{"EUR", &kEuro}, {"INR", &kRupee}}};
constexpr std::array<std::string_view, 2> kScales{"crore", "lakh"};

// Square brackets mark the scale path: "2.5", "crore" and kRupee give "[2.5 crore rupees]".
std::optional<std::string> scaled(std::string_view number, std::string_view scale, const Currency& currency) {
    return "[" + std::string(number) + " " + std::string(scale) + " " + std::string(currency.name) + "]";
}

std::optional<std::string> plain(std::string_view number, const Currency& currency) {
    if (number == "13") return std::nullopt;  // an amount the reader declines
    return "(" + std::string(number) + " " + std::string(currency.name) + ")";
}

TEST(MoneyReader, SignPicksCurrencyThenScaleOrAmount) {
    static constexpr MoneyWords<Currency> kWords{
        .before = kBefore, .after = kAfter, .scales = kScales, .with_scale = scaled, .amount = plain};
    const struct {
        std::string_view text;
        std::optional<std::string> spoken;
    } cases[] = {
        {"$5", "(5 dollars)"},
        {" Rs. 1,000 ", "(1,000 rupees)"},  // the first sign that fits keeps its full stop
        {"Rs 2.5 crore", "[2.5 crore rupees]"},
        {"$5.", "(5 dollars)"},             // one trailing full stop belongs to the sentence
        {"5 EUR", "(5 euros)"},
        {"1,000INR", "(1,000 rupees)"},
        {"13 EUR", std::nullopt},           // declined behind, and no sign in front
        {"$", std::nullopt},
        {"$ crore", std::nullopt},
        {"$abc", std::nullopt},
        {"5 $", std::nullopt},
        {"EUR", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read_money(c.text, kWords), c.spoken) << c.text;
}

}  // namespace textnorm::tn::money_reader_test
