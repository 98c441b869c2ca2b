#pragma once
// A number that a word announces, with a few words between them, read the way
// the word says: a telephone number after "teléfono" ("Mi teléfono es
// 912.345.678"), a score after "Endstand" or "gewann" ("gewann mit 3:0").
// The words stay as written. Pure, thread-safe.

#include "textnorm/tn/tn_class.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace textnorm::tn {

// Lower case; a capital first letter and a full stop, colon or comma after a
// word are read too.
struct AnnouncingWords {
    std::span<const std::string_view> announcing;  // "teléfono", "móvil", "Endstand"
    std::span<const std::string_view> linking;     // may stand between: "es", "al", "mit"
    // For each first byte, the signatures (length, second and last byte) of
    // the announcing words opening with it: most words of a sentence are ruled
    // out by one test.
    std::array<std::array<std::uint64_t, 4>, 256> signatures_by_first_byte{};
};

// One of 256 bits for a word's length, second and last byte.
constexpr std::size_t word_signature(std::string_view word) {
    const auto second = static_cast<unsigned char>(word.size() > 1 ? word[1] : 0);
    const auto last = static_cast<unsigned char>(word.back());
    return (last + 7 * word.size() + 13 * second) % 256;
}

constexpr bool has_signature(const std::array<std::uint64_t, 4>& bits, std::size_t signature) {
    return (bits[signature / 64] >> (signature % 64) & 1) != 0;
}

// The words with their first bytes and signatures marked.
constexpr AnnouncingWords announcing_words(std::span<const std::string_view> announcing,
                                           std::span<const std::string_view> linking) {
    AnnouncingWords words{announcing, linking, {}};
    for (const std::string_view word : announcing) {
        const std::size_t signature = word_signature(word);
        words.signatures_by_first_byte[static_cast<unsigned char>(word.front())][signature / 64] |=
            std::uint64_t{1} << (signature % 64);
    }
    return words;
}

// Linking words that may stand between the announcing word and the number.
inline constexpr std::size_t kMaxLinkingWords = 3;

// The word (marks after it aside) is one of `words`, its first ASCII letter in
// either case.
bool is_listed_word(std::string_view word, std::span<const std::string_view> words);

struct Announced {
    std::string_view lead;    // the words as written, with the space before the number
    std::string_view number;  // the rest of the span
};

// The trimmed span as an announcing word, at most kMaxLinkingWords linking
// words (or colons standing alone), then a word opening with a digit, "+" or
// "(", which starts the number.
std::optional<Announced> split_announced(std::string_view span, const AnnouncingWords& words);

namespace detail {
std::size_t announced_reach(const SpanTokens& tokens, std::size_t start, std::size_t last,
                            const AnnouncingWords& words, ClassReach number_reach);
}  // namespace detail

// The span opens with an announcing word: `number_reach` from the number's
// first token after the linking words; else `start`. The sentence loop asks
// at every word, so the first test is inline.
inline std::size_t announced_reach(const SpanTokens& tokens, std::size_t start, std::size_t last,
                                   const AnnouncingWords& words, ClassReach number_reach) {
    const std::string_view first = tokens.text(start);
    auto b = static_cast<unsigned char>(first.front());
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (!has_signature(words.signatures_by_first_byte[b], word_signature(first))) return start;
    return detail::announced_reach(tokens, start, last, words, number_reach);
}

}  // namespace textnorm::tn
