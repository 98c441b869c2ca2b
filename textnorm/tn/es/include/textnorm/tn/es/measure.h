#pragma once
// Spanish measure class: a number followed by a unit symbol ("5 km",
// "1,5 kg", "-3 °C"), with "uno" shortened before the unit ("veintiún
// kilómetros"). Pure, thread-safe; the unit table is read-only.

#include "textnorm/tn/unit_candidates.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn::es::measure {

using UnitInfo = PluralUnit;
using UnitRow = UnitRowOf<UnitInfo>;

// 35 rows; keys compare byte for byte ("l" and "L" are both rows).
extern const std::span<const UnitRow> UNITS;

// The text ends with the key and the key stands apart from what comes before
// it: a one-letter key after a space, any other after a space or an ASCII
// digit ("5km" passes for "km", "5m" fails for "m").
using tn::detail::ends_with_unit;

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::es::measure
