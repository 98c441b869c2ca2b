#pragma once
// Small text steps shared by the English converters of spoken phrases.

#include "textnorm/int128.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::itn::en::affix {

// The text without `suffix` at its end, removed as often as it repeats there.
inline std::string_view strip_suffix_all(std::string_view s, std::string_view suffix) {
    while (!suffix.empty() && s.ends_with(suffix)) s.remove_suffix(suffix.size());
    return s;
}

// The text without `prefix` at its start, removed as often as it repeats there.
inline std::string_view strip_prefix_all(std::string_view s, std::string_view prefix) {
    while (!prefix.empty() && s.starts_with(prefix)) s.remove_prefix(prefix.size());
    return s;
}

// Words joined by single spaces.
inline std::string join(const std::vector<std::string_view>& words, std::size_t from = 0,
                        std::size_t to = SIZE_MAX) {
    std::string out;
    if (to > words.size()) to = words.size();
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += ' ';
        out += words[i];
    }
    return out;
}

// Code points of valid UTF-8 (continuation bytes are not counted).
inline std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

// The value when it lies in [lo, hi].
inline std::optional<std::int64_t> in_range(std::optional<Int128> v, std::int64_t lo, std::int64_t hi) {
    if (!v || *v < lo || *v > hi) return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

inline bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace textnorm::itn::en::affix
