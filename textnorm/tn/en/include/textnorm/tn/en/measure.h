#pragma once
// English quantities with units of the rule-based normalizer: "5 kg",
// "60km/h", "10x20 m2", "2.5-inch", "5 kg/h". Pure, thread-safe.

#include "textnorm/tn/unit_candidates.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn::en::measure {

// The words of one unit key, singular with the number one; static strings.
using UnitInfo = PluralUnit;
using UnitRow = UnitRowOf<UnitInfo>;

// 57 keys; read-only, built at compile time.
extern const std::span<const UnitRow> UNITS;

// The words of a key exactly as written, or nothing.
std::optional<UnitInfo> lookup_unit(std::string_view key);

// The span trimmed and spoken as a measure, or nothing.
std::optional<std::string> parse(std::string_view span);

// The sentence chain's class: also a number with "m", "g", "t", "l" or "L"
// glued to it ("5m" is "five meters", "2.5l" "two point five liters"), else
// `parse`.
std::optional<std::string> parse_in_sentence(std::string_view span);

}  // namespace textnorm::tn::en::measure
