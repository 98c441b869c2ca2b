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
    // The first byte of every announcing word, as bits: most words of a
    // sentence are ruled out by one test.
    std::array<std::uint64_t, 4> first_bytes{};
};

// The words with their first bytes marked.
constexpr AnnouncingWords announcing_words(std::span<const std::string_view> announcing,
                                           std::span<const std::string_view> linking) {
    AnnouncingWords words{announcing, linking, {}};
    for (const std::string_view word : announcing) {
        const auto b = static_cast<unsigned char>(word.front());
        words.first_bytes[b / 64] |= std::uint64_t{1} << (b % 64);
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

// The span opens with an announcing word: `number_reach` from the number's
// first token after the linking words; else `start`.
std::size_t announced_reach(const SpanTokens& tokens, std::size_t start, std::size_t last,
                            const AnnouncingWords& words, ClassReach number_reach);

}  // namespace textnorm::tn
