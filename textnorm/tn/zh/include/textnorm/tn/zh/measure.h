#pragma once
// Chinese measure units of the rule-based normalizer: symbol to spoken form.
// Read-only, thread-safe.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace textnorm::tn::zh::measure {

struct UnitInfo {
    std::string_view spoken;  // toneless pinyin
};

struct UnitRow {
    std::string_view symbol;  // exact, case-sensitive
    UnitInfo info;
};

extern const std::span<const UnitRow> UNITS;  // 34 rows

std::optional<UnitInfo> lookup_unit(std::string_view symbol);

// Rows whose symbol ends the trimmed span and may stand there: the span is the
// symbol, or a one-letter symbol follows a space, or another symbol follows a
// space or an ASCII digit. Longest symbol first.
std::vector<const UnitRow*> unit_candidates(std::string_view span);

}  // namespace textnorm::tn::zh::measure
