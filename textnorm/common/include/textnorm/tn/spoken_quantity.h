#pragma once
// The number before a unit said in words, with the unit in the right number:
// the reading the French and Hindi measure classes share. Pure, thread-safe.

#include "textnorm/tn/unit_candidates.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn {

// The fixed words one language puts into the reading.
struct QuantityWords {
    std::string (*number_to_words)(std::int64_t value);
    std::string (*spell_digits)(std::string_view text);
    std::string_view minus;          // before a negative decimal: "{minus} {}"
    std::string_view decimal_point;  // between whole and fraction digits
    std::string_view minus_zero;     // the whole of "-0"
};

// `number` (trimmed here) is an optional "-", then a plain or digit-grouped
// number ("1 000", "2,5"); its marks are read with split_amount. A decimal
// takes the plural unit; a whole number the singular for 1 and -1. Nothing
// when the number is no such number or does not fit in 64 bits.
std::optional<std::string> say_quantity(std::string_view number, std::string_view singular, std::string_view plural,
                                        const QuantityWords& words);

// The trimmed span as a number and a unit of `units`, longest symbol first,
// read with say_quantity; nothing when no unit fits.
std::optional<std::string> say_measure(std::string_view span, std::span<const UnitRowOf<PluralUnit>> units,
                                       const QuantityWords& words);

}  // namespace textnorm::tn
