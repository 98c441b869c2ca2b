#pragma once
// German measure class: a number followed by a unit symbol ("5 km", "2,5 kg",
// "50%"), spoken with the singular and its article for one ("ein Kilometer",
// "eine Stunde") and the plural otherwise. Pure, thread-safe; the unit table
// is read-only.

#include "textnorm/tn/unit_candidates.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn::de::measure {

using UnitInfo = PluralUnit;
using UnitRow = UnitRowOf<UnitInfo>;

// 35 rows; symbols compare byte for byte ("l" and "L" are both rows).
extern const std::span<const UnitRow> UNITS;

// The text ends with the symbol and the symbol stands apart from what comes
// before it: a one-letter symbol after a space, any other after a space or
// an ASCII digit ("5km" passes for "km", "5m" fails for "m").
bool unit_matches(std::string_view text, std::string_view symbol);

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::de::measure
