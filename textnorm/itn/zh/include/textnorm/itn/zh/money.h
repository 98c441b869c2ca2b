#pragma once
// Chinese money: an amount in Chinese numerals before a currency name becomes
// the currency symbol and the amount in digits ("五美元" -> "US$5").
// Pure functions; safe on any number of threads.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::zh::money {

// The whole text with every amount and currency name rewritten.
std::string process(std::string_view text);

// One digit character ("零", "〇", "壹", "两", ...) as its ASCII digit;
// nothing for any other text.
std::optional<std::string> digit_char_to_string(std::string_view character);

}  // namespace textnorm::itn::zh::money
