#pragma once
// Library root entries of rule-based normalization (written to spoken): one
// expression, or a sentence whose speakable stretches of tokens are rewritten.
// Every language code but "fr", "es", "de", "zh", "hi" and "ja" selects
// English. Input is valid UTF-8; every entry always returns text, keeps no
// state and is thread-safe.

#include "textnorm/NormalizeOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm {

// A chain's answer: the spoken text and the priority of the class that gave it.
struct TnMatch {
    std::string text;
    std::uint8_t priority;
};

// The chain of a language on one span; codes other than the six above run the
// full English chain. An empty span is no match.
std::optional<TnMatch> tn_convert(std::string_view lang, std::string_view span);

// English expression: the first class of the expression chain that accepts the
// trimmed text, else the trimmed text.
std::string tn_normalize(std::string_view text);

std::string tn_normalize_lang(std::string_view text, std::string_view lang);

// English sentence: at each position the longest span of at most the limit
// (0 counts as 1) that a class changes is replaced, other tokens copied.
std::string tn_normalize_sentence_with_max_span(std::string_view text, std::uint64_t max_span_tokens);

// An empty code or "en" is the English sentence above.
std::string tn_normalize_sentence_with_max_span_lang(std::string_view text, std::string_view lang,
                                                     std::uint64_t max_span_tokens);

// Span limit 16.
std::string tn_normalize_sentence(std::string_view text);
std::string tn_normalize_sentence_lang(std::string_view text, std::string_view lang);

// Reads `max_span_tokens` (absent: 16) and `spell_roman_enumerators`, which
// spells roman list markers first when the code is empty or "en".
std::string tn_normalize_sentence_lang_with_options(std::string_view text, std::string_view lang,
                                                    const NormalizeOptions& options);

namespace tn {

// Every two consecutive backticks become one double quote, left to right
// without overlap ("```" gives a double quote and one backtick).
std::string replace_backtick_quotes(std::string_view text);

namespace en {
// The full English chain (17 classes) on one span.
std::optional<TnMatch> convert(std::string_view span);
}  // namespace en

namespace hi {
// The Hindi chain on one trimmed expression; the text itself when nothing matches.
std::string normalize_span(std::string_view text);
}  // namespace hi

namespace ja {
// The Japanese chain on one trimmed expression; the text itself when nothing matches.
std::string normalize_span(std::string_view text);
}  // namespace ja

}  // namespace tn
}  // namespace textnorm
