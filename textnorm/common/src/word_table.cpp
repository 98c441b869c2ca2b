/*
 * Scans tables and word sets front to back by exact comparison, so rows need no sorting and the
 * first of duplicate keys wins.
 */
#include "textnorm/word_table.h"

#include "textnorm/text_util.h"

namespace textnorm {

std::optional<std::string_view> lookup(WordTable table, std::string_view key) {
    for (const auto& row : table) {
        if (row.key == key) return row.value;
    }
    return std::nullopt;
}

std::optional<std::string> lookup_trimmed(WordTable table, std::string_view span) {
    // Only the span is trimmed, not the table's keys; the result owns its text.
    if (const auto value = lookup(table, text::trim(span))) return std::string(*value);
    return std::nullopt;
}

bool contains(WordSet set, std::string_view word) {
    for (const auto member : set) {
        if (member == word) return true;
    }
    return false;
}

}  // namespace textnorm
