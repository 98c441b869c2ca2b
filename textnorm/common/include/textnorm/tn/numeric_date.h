#pragma once
// Dates written as three numbers ("5/1/2024", "2024-01-05"), cut the same way
// by the date classes of several languages; each orders and says the fields
// itself. Pure, thread-safe.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace textnorm::tn {

// "/" when the text has one, else "-" when it has exactly two; 0 otherwise.
char numeric_date_separator(std::string_view text);

// The text cut at every `separator` into exactly three fields, each ASCII
// digits read as an unsigned 32-bit value, in written order; nothing
// otherwise. Ranges are the caller's to check.
std::optional<std::array<std::uint32_t, 3>> read_date_fields(std::string_view text, char separator);

}  // namespace textnorm::tn
