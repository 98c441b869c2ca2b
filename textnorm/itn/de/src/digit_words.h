#pragma once
// Digit-word tables: one word, one digit character.

#include "de_text.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace textnorm::itn::de::detail {

using DigitWord = std::pair<std::string_view, char>;

// Digits after "komma" and in money amounts.
inline constexpr std::array<DigitWord, 11> kDecimalDigits = {{
    {"null", '0'}, {"eins", '1'}, {"ein", '1'}, {"zwei", '2'}, {"drei", '3'}, {"vier", '4'},
    {"fünf", '5'}, {"sechs", '6'}, {"sieben", '7'}, {"acht", '8'}, {"neun", '9'}}};

// Telephone numbers and addresses also take "eine".
inline constexpr std::array<DigitWord, 12> kTelephoneDigits = {{
    {"null", '0'}, {"eins", '1'}, {"eine", '1'}, {"ein", '1'}, {"zwei", '2'}, {"drei", '3'},
    {"vier", '4'}, {"fünf", '5'}, {"sechs", '6'}, {"sieben", '7'}, {"acht", '8'}, {"neun", '9'}}};

template <std::size_t N>
std::optional<char> digit_of(std::string_view word, const std::array<DigitWord, N>& table) {
    for (const auto& [spoken, digit] : table) {
        if (word == spoken) return digit;
    }
    return std::nullopt;
}

// One digit per white-space separated word; nothing when a word is no digit
// word or there is no word.
template <std::size_t N>
std::optional<std::string> digits_of_words(std::string_view text,
                                           const std::array<DigitWord, N>& table) {
    const auto parts = words(text);
    if (parts.empty()) return std::nullopt;
    std::string digits;
    for (const auto word : parts) {
        const auto digit = digit_of(word, table);
        if (!digit) return std::nullopt;
        digits += *digit;
    }
    return digits;
}

}  // namespace textnorm::itn::de::detail
