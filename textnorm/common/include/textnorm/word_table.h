#pragma once
// Fixed word tables: rows and members are compile-time constants, so they are
// built before first use and shared read-only by every thread. Lookups are
// exact byte comparisons.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm {

struct WordRow {
    std::string_view key;
    std::string_view value;
};

using WordTable = std::span<const WordRow>;
using WordSet = std::span<const std::string_view>;

// The value of the row whose key equals `key`, or nothing.
std::optional<std::string_view> lookup(WordTable table, std::string_view key);

// The whitelists' parse: the span trimmed of Unicode white space and looked
// up whole, case-sensitively; the value as an owned string, or nothing.
std::optional<std::string> lookup_trimmed(WordTable table, std::string_view span);

bool contains(WordSet set, std::string_view word);

}  // namespace textnorm
