#pragma once
// Short words, eight bytes at most, found with their first letter in either
// case by a few integer compares: the sentence loop asks at every word before
// a number whether it is one of them. Pure, thread-safe.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textnorm::tn {

// The word's bytes as one number, its first ASCII letter lowered.
constexpr std::uint64_t packed_word(std::string_view word) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < word.size() && i < 8; ++i) {
        const char c = i == 0 && word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] + 32) : word[i];
        bits |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * i);
    }
    return bits;
}

// The packed word of each row, in order; `word_of` gives a row's word (lower
// case, eight bytes at most).
template <class Row, std::size_t N, class WordOf>
constexpr std::array<std::uint64_t, N> packed_words(const std::array<Row, N>& rows, WordOf word_of) {
    std::array<std::uint64_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = packed_word(word_of(rows[i]));
    return out;
}

// The index of the row `word` is, or N when it is none.
template <std::size_t N>
constexpr std::size_t find_packed(const std::array<std::uint64_t, N>& packed, std::string_view word) {
    if (word.empty() || word.size() > 8) return N;
    return static_cast<std::size_t>(std::ranges::find(packed, packed_word(word)) - packed.begin());
}

}  // namespace textnorm::tn
