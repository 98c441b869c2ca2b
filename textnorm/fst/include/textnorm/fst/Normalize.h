#pragma once
// Grammar normalization (written text to spoken text) in eight languages:
// de, en, es, fr, hi, it, ja and zh. Every function is safe to call from any
// number of threads at once; the grammars are loaded once per process.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace textnorm::fst {

// What kind of token an aligned span came from.
enum class SpanKind {
    word,
    punctuation,
    cardinal,
    ordinal,
    decimal,
    fraction,
    time,
    measure,
    percent,
    date,
    telephone,
    money,
    electronic,
    verbatim,
    letters,
    abbreviation,
    other,  // a class key outside the named ones; the key is kept in SpanClass::key
};

struct SpanClass {
    SpanKind kind = SpanKind::word;
    std::string key;  // only for SpanKind::other: the class key's own text

    // "word", "cardinal", ... or, for other, the key itself.
    std::string_view name() const;

    friend bool operator==(const SpanClass&, const SpanClass&) = default;
};

// One token of the aligned pipeline: which input bytes it came from and what it became.
struct AlignedSpan {
    std::string input;   // input text between start and end
    std::string output;  // spoken form, runs of spaces squeezed, trimmed
    SpanClass span_class;
    std::size_t start = 0;  // byte offset into the input, on a character boundary
    std::size_t end = 0;    // exclusive byte offset, start <= end

    friend bool operator==(const AlignedSpan&, const AlignedSpan&) = default;
};

struct AlignedResult {
    std::string text;                // same final text as normalize_lang gives
    std::vector<AlignedSpan> spans;  // in token order
};

// Spoken form of `text` (UTF-8) in the language `lang` (exactly "en", "de", "es",
// "fr", "hi", "it", "ja" or "zh"; case matters). None for any other code; otherwise
// always a string (the input unchanged when the classifier finds no reading).
std::optional<std::string> normalize_lang(std::string_view text, std::string_view lang);

// What the grammar path reads of the library's options.
struct GrammarOptions {
    // With lang "en" or empty, roman list markers are spelled out first.
    bool spell_roman_enumerators = false;
};

// As normalize_lang, with the options applied first.
std::optional<std::string> normalize_lang_with_options(std::string_view text, std::string_view lang,
                                                       const GrammarOptions& options);

// Final text plus one span per token. None for an unknown code or when the
// classifier finds no reading of the text.
std::optional<AlignedResult> normalize_aligned(std::string_view text, std::string_view lang);

}  // namespace textnorm::fst
