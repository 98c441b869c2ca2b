/*
 * Runs speak_prefixed_amount over a small table of signs, scale words and two stub speakers. The
 * sign at the front picks the currency, and what follows goes to the scaled speaker if it ends in
 * a scale word, else to the plain one. No result comes back when no number follows the sign or the
 * text doesn't start with one.
 */
#include "textnorm/tn/prefixed_amount.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn {
namespace {

struct Currency {
    std::string_view name;
};

constexpr Currency kDollar{"dollars"};
constexpr Currency kRupee{"rupees"};
// "Rs." has to stand before "Rs": the shorter sign also fits "Rs. 1,000" and would leave ". 1,000"
// as the amount.
constexpr std::array<CurrencySign<Currency>, 3> kSigns{{{"Rs.", &kRupee}, {"Rs", &kRupee}, {"$", &kDollar}}};
constexpr std::array<std::string_view, 2> kScales{"crore", "lakh"};

// Square brackets here and round ones in plain show in the result which speaker was called.
std::optional<std::string> scaled(std::string_view number, std::string_view scale, const Currency& currency) {
    return "[" + std::string(number) + " " + std::string(scale) + " " + std::string(currency.name) + "]";
}

std::optional<std::string> plain(std::string_view number, const Currency& currency) {
    return "(" + std::string(number) + " " + std::string(currency.name) + ")";
}

TEST(PrefixedAmount, SignPicksCurrencyThenScaleOrAmount) {
    const struct {
        std::string_view text;
        std::optional<std::string> spoken;
    } cases[] = {
        {"$5", "(5 dollars)"},
        {"Rs. 1,000", "(1,000 rupees)"},  // the first sign that fits keeps its full stop
        {"Rs 2.5 crore", "[2.5 crore rupees]"},
        {"$5.", "(5 dollars)"},           // one trailing full stop belongs to the sentence
        {"$", std::nullopt},
        {"$ crore", std::nullopt},
        {"$abc", std::nullopt},
        {"5 $", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto spoken = speak_prefixed_amount(c.text, std::span<const CurrencySign<Currency>>(kSigns), kScales,
                                                  scaled, plain);
        EXPECT_EQ(spoken, c.spoken) << c.text;
    }
}

}  // namespace
}  // namespace textnorm::tn
