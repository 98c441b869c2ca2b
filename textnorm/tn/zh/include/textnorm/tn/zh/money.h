#pragma once
// Chinese money class: an amount with a currency sign, or followed by "元",
// in toneless pinyin; yuan amounts are said with "yuan", "jiao" and "fen".
// Pure, thread-safe.

#include "textnorm/tn/tn_class.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace textnorm::tn::zh::money {

struct CurrencyInfo {
    std::string_view unit;
    // Words of the tenth and the hundredth part; only the yuan has them.
    std::optional<std::pair<std::string_view, std::string_view>> sub_units;
};

std::optional<std::string> parse(std::string_view span);
// The furthest end a money span may reach from `start`: any length after a
// sign in front, else a grouped number and a sign behind it.
std::size_t reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

// The amount text (digits, "," and at most one ".") in the given currency.
std::optional<std::string> convert_amount(std::string_view amount, const CurrencyInfo& currency);

}  // namespace textnorm::tn::zh::money
