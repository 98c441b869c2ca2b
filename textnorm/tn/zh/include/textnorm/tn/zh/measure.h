#pragma once
// Chinese measure class and its units: a percentage or a number followed by a
// unit symbol, in toneless pinyin ("5 km" -> "wu gongli"). Read-only tables,
// pure functions, thread-safe.

#include "textnorm/tn/unit_candidates.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::zh::measure {

struct UnitInfo {
    std::string_view reading;  // toneless pinyin
};

using UnitRow = UnitRowOf<UnitInfo>;

extern const std::span<const UnitRow> UNITS;  // 34 rows

std::optional<UnitInfo> lookup_unit(std::string_view symbol);

// Rows whose symbol ends the trimmed span and may stand there: the span is the
// symbol, or a one-letter symbol follows a space, or another symbol follows a
// space or an ASCII digit. Longest symbol first.
std::vector<const UnitRow*> unit_candidates(std::string_view span);

// Whether the text ends with the unit key where a unit may stand (the rule above).
using tn::detail::ends_with_unit;

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::zh::measure
