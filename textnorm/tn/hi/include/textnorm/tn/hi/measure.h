#pragma once
// Hindi measure class: a number and a unit ("5 km", "2.5 kg", "50%") in
// romanized Hindi, and its unit table: symbol to singular and plural spoken
// forms. Read-only, thread-safe.

#include "textnorm/tn/unit_candidates.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::hi::measure {

using UnitInfo = PluralUnit;
using UnitRow = UnitRowOf<UnitInfo>;

extern const std::span<const UnitRow> UNITS;  // 35 rows

std::optional<UnitInfo> lookup_unit(std::string_view symbol);

// Rows whose symbol ends the trimmed span and may stand there: the span is the
// symbol, or a one-letter symbol follows a space, or another symbol follows a
// space or an ASCII digit. Longest symbol first.
std::vector<const UnitRow*> unit_candidates(std::string_view span);

// Whether the text ends with the unit symbol at a place a unit may stand
// (see unit_candidates).
using tn::detail::ends_with_unit;

// The spoken measure, trying the candidate units longest first. The number
// may be grouped ("1 000 km", "1,00,000 km"). A single "," or "." is a decimal
// mark unless it stands between one to three digits (no leading 0) and exactly
// three digits, so "1,000 km" is a thousand kilometres and "2,5 km" two and a
// half; with both, the last is the decimal mark. A plain whole part of 18
// digits or more (past the number words) is said digit by digit, the unit still
// spoken.
std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::hi::measure
