#pragma once
// Longest-span search over sentence tokens and the sentence loops built on it.
// Pure functions; thread-safe as long as the converter is.

#include "textnorm/span_text.h"
#include "textnorm/tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm {

// What a span converter returns when it accepts: the written text and, for
// English, the priority of the class that produced it (0 where unused).
struct SpanConversion {
    std::string text;
    std::uint8_t priority = 0;
};

// Maps a span to a conversion, or nothing to decline. A span reads as its
// text (std::string_view); converters that lower-case it or test its tokens
// ask the span, which shares that work across every span of the sentence.
using SpanConverter = std::function<std::optional<SpanConversion>(const SpanText&)>;

// The furthest end worth trying for spans of a sentence from `start`, at most
// `limit`: the converter declines every span [start, e) with e past it. An
// empty one rules nothing out.
using SpanReach = std::function<std::size_t(const SentenceText& sentence, std::size_t start, std::size_t limit)>;

struct SpanResult {
    std::string text;          // the converter's output, untrimmed
    std::size_t end = 0;       // exclusive token position
    std::uint8_t priority = 0;
};

// Priority of the English date class, and the lowest priority that outranks it.
inline constexpr std::uint8_t kDatePriority = 88;
inline constexpr std::uint8_t kOutranksDatePriority = 89;

// Tries spans [start, end) for end from `limit` down to start + 1 and returns
// the first (longest) accepted one: output trimmed is non-empty and differs
// from the span text. `limit` is clamped to the token count.
std::optional<SpanResult> span_search(const std::vector<Pretoken>& tokens, std::size_t start,
                                      std::size_t limit, const SpanConverter& convert);
// The same over a sentence already joined; `limit` is clamped to its tokens
// and to `reach`.
std::optional<SpanResult> span_search(const SentenceText& sentence, std::size_t start, std::size_t limit,
                                      const SpanConverter& convert, const SpanReach& reach = {});

// The tokens of a sentence joined once, for span_search.
SentenceText sentence_text(const std::vector<Pretoken>& tokens);

// Which inverse-normalization rules the sentence loop applies.
struct SentenceRules {
    bool date_boundary_check = false;  // English only
};

// The inverse-normalization sentence loop: longest accepted span at each
// position, the dropped period after a span ending in one, trailing
// punctuation kept outside converted numbers. A limit of 0 counts as 1.
std::string run_sentence_loop(std::string_view text, std::uint64_t max_span_tokens,
                              const SpanConverter& convert, SentenceRules rules, const SpanReach& reach = {});

// The plain span rewrite of the rule-based normalizer: the longest accepted
// span at each position replaced, other tokens copied, all glued with
// append_token. A limit of 0 counts as 1.
std::string run_span_rewrite(std::string_view text, std::uint64_t max_span_tokens,
                             const SpanConverter& convert);

}  // namespace textnorm
