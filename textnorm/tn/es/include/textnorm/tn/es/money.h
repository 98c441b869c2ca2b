#pragma once
// Spanish money class: an amount with "$", "€", "£" or "¥" in front, or "€" or
// "EUR" behind, optionally with a scale word ("$21", "€2,50",
// "$5 millones"); "uno" is shortened before a masculine unit. Pure,
// thread-safe.

#include "textnorm/tn/tn_class.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::es::money {

struct CurrencyWords {
    std::string_view unit;
    std::string_view units;
    std::string_view minor_unit;
    std::string_view minor_units;
    bool feminine;
};

// A final "uno" as it stands before a noun: "uno" is "un", "treinta y uno"
// is "treinta y un", "veintiuno" is "veintiún"; other words are unchanged.
std::string shorten_uno(const std::string& words);

// A written amount (digits with "," or "." as decimal mark, or digit groups)
// in the currency; nothing when it is unreadable or does not fit 64 bits.
std::optional<std::string> speak_amount(std::string_view number, const CurrencyWords& currency);

// Whole units and hundredths as words ("un dólar con veintiún centavos").
std::string format_amount(std::int64_t whole, std::int64_t minor, const CurrencyWords& currency);

// The names of currencies an amount may have written after it, singular and
// plural, lower case ("euros", "pesos", "dólares").
extern const std::array<std::string_view, 10> CURRENCY_WORDS;

// The word opens with a currency name, marks glued after it aside ("euros.",
// "Pesos,").
bool currency_word(std::string_view word);

std::optional<std::string> parse(std::string_view span);
// The furthest end a money span may reach from `start`: any length after a
// sign in front, else a grouped number and a sign behind it.
std::size_t reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

}  // namespace textnorm::tn::es::money
