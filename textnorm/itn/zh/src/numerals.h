#pragma once
// Code-point forms of the numeral readers, shared by the Chinese rewriters
// so that each run is decoded once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::zh::detail {

std::optional<std::uint64_t> read_below_ten_thousand(std::u32string_view s);
std::optional<std::uint64_t> read_numeral(std::u32string_view s);
std::optional<std::string> format_cardinal_chars(std::u32string_view s);
std::optional<std::string> format_ordinal_chars(std::u32string_view s);

// Each numeral run, or with `lead` each run directly after that character,
// replaced by what `write` makes of it; runs it declines stay as they are.
std::string rewrite_numeral_runs(std::string_view text, std::optional<char32_t> lead,
                                 std::optional<std::string> (*write)(std::u32string_view));

}  // namespace textnorm::itn::zh::detail
