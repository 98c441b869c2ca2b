#pragma once
// English spoken quantities with units: "two point five kilograms" -> 2.5 kg,
// "sixty kilometers per hour" -> 60 km/h, "minus five degrees celsius" -> -5 °C.
// Pure functions; safe on any thread.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace textnorm::itn::en::measure {

// One row of the unit table: a spoken suffix (leading space) and its symbol.
struct UnitRow {
    std::string_view spoken;
    std::string_view symbol;
};

// The written quantity of one span in any case, or nothing.
std::optional<std::string> parse(const SpanText& span);

// The furthest end worth trying for spans of the sentence from `start`: the
// converter declines every span [start, e) with e past it.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);
// A lower-case, trimmed number followed by a unit: (written number with its
// sign, unit symbol), or nothing.
std::optional<std::pair<std::string, std::string>> number_and_unit(std::string_view text);

// A unit word or phrase on its own ("meter" -> "m"), or nothing.
std::optional<std::string> unit_symbol(std::string_view word);

// The unit suffixes in match order: when several end a text, the first wins.
std::vector<UnitRow> unit_table();

}  // namespace textnorm::itn::en::measure
