#pragma once
// Lookups shared by the measure tables: a row by its exact symbol, and which
// unit symbols may end a span (a suffix of the trimmed span that passes the
// boundary test, longest first).

#include "textnorm/text_util.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace textnorm::tn::detail {

inline bool unit_boundary_ok(std::string_view span, std::string_view symbol) {
    if (span.size() == symbol.size()) return true;
    const char before = span[span.size() - symbol.size() - 1];
    const bool one_letter = symbol.size() == 1 &&
                            ((symbol[0] >= 'a' && symbol[0] <= 'z') || (symbol[0] >= 'A' && symbol[0] <= 'Z'));
    if (one_letter) return before == ' ';
    return before == ' ' || (before >= '0' && before <= '9');
}

template <class Row>
std::optional<decltype(Row::info)> lookup_unit(std::span<const Row> rows, std::string_view symbol) {
    for (const Row& row : rows) {
        if (row.symbol == symbol) return row.info;
    }
    return std::nullopt;
}

template <class Row>
std::vector<const Row*> unit_candidates(std::span<const Row> rows, std::string_view span) {
    const std::string_view trimmed = text::trim(span);
    std::vector<const Row*> found;
    for (const Row& row : rows) {
        if (!row.symbol.empty() && trimmed.ends_with(row.symbol) && unit_boundary_ok(trimmed, row.symbol)) {
            found.push_back(&row);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Row* a, const Row* b) {
        return a->symbol.size() > b->symbol.size();
    });
    return found;
}

}  // namespace textnorm::tn::detail
