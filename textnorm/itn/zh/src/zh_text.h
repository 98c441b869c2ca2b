#pragma once
// Character classes of the Chinese rewriters and a code-point view of UTF-8.
// Pure functions; safe on any number of threads.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::itn::zh::detail {

// A text split into code points. Ill-formed bytes become U+FFFD (no numeral,
// no marker), so they are copied through untouched by the rewriters.
struct Chars {
    std::u32string cps;
    // Byte offset of each code point, plus the text length at the end.
    std::vector<std::size_t> offsets;

    std::size_t size() const { return cps.size(); }
    char32_t operator[](std::size_t i) const { return cps[i]; }
    // Original bytes of code points [first, last).
    std::string_view bytes(std::string_view text, std::size_t first, std::size_t last) const {
        return text.substr(offsets[first], offsets[last] - offsets[first]);
    }
    std::u32string_view view(std::size_t first, std::size_t last) const {
        return std::u32string_view(cps).substr(first, last - first);
    }
};
Chars decode(std::string_view text);

inline constexpr char32_t kLing = U'\u96F6';  // 零, the gap marker
// 幺, one as telephone numbers and codes say it; a numeral only in digit runs.
inline constexpr char32_t kYao = U'\u5E7A';

// Value of one of the twenty digit characters.
std::optional<unsigned> digit_value(char32_t cp);
// One of the 35 numeral characters (digits and multipliers).
bool is_numeral(char32_t cp);
bool is_wan(char32_t cp);  // 万 萬
bool is_yi(char32_t cp);   // 亿 億
inline bool is_group_multiplier(char32_t cp) { return is_wan(cp) || is_yi(cp); }
bool is_point(char32_t cp);  // 点 點

// End of the numeral run that starts at `first` (== first when none).
std::size_t numeral_run_end(const Chars& chars, std::size_t first);
// Start of the numeral run that ends at `end`, not reaching before `floor`.
std::size_t numeral_run_begin(const Chars& chars, std::size_t floor, std::size_t end);

// Does `chars` hold the code points of `word` at index i?
bool matches_at(const Chars& chars, std::size_t i, std::u32string_view word);

// Every non-overlapping occurrence of `from`, left to right, replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// Plain decimal digits of a value.
std::string to_digits(std::uint64_t value);

}  // namespace textnorm::itn::zh::detail
