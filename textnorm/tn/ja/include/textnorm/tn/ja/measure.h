#pragma once
// Japanese measure class: a number followed by a unit symbol ("5 km" is "go
// kiromeetoru", "-3 °C" "mainasu san do"). Pure, thread-safe.

#include "textnorm/tn/unit_candidates.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn::ja::measure {

struct UnitInfo {
    std::string_view reading;
};

using UnitRow = UnitRowOf<UnitInfo>;

// 35 rows; symbols are exact and case-sensitive ("l" and "L" are both rows).
extern const std::span<const UnitRow> UNITS;

std::optional<std::string> parse(std::string_view span);

// The text ends with the unit key and the key stands apart from what precedes
// it: a one-letter key needs a space before it, any other key a space or an
// ASCII digit. A text equal to the key qualifies.
using tn::detail::ends_with_unit;

}  // namespace textnorm::tn::ja::measure
