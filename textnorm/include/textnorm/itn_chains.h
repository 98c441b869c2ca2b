#pragma once
// The converter chains of inverse normalization, one table per language.
// A converter that is not built yet is simply absent from its table; the
// built-in tables are created once per process and read-only afterwards.
// Tests pass tables of their own to the entries of lib.h.

#include "textnorm/NormalizeOptions.h"
#include "textnorm/span_search.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm {

// One span in, its written form or nothing (declined). Converters of plain
// text fit too: a span reads as its text.
using Converter = std::function<std::optional<std::string>(const SpanText&)>;
// A whole-text pass: rewrites what it recognises, returns the rest unchanged.
using TextPass = std::function<std::string(std::string_view)>;
// Signed 128-bit integer of the number readers.
__extension__ typedef __int128 Int128;
// Number words to a value, or nothing.
using NumberReader = std::function<std::optional<Int128>(std::string_view)>;

// Classes of the English chains; the option rules of the chains key on them.
enum class EnClass {
    custom_rule,
    whitelist,
    punctuation,
    word,
    money,
    measure,
    aviation_cardinal,
    date,
    time,
    electronic,
    decimal,
    telephone,
    fraction,
    ordinal,
    cardinal,
};

// Class priorities of the English span chain.
namespace priority {
inline constexpr std::uint8_t custom_rule = 110;
inline constexpr std::uint8_t whitelist = 100;
inline constexpr std::uint8_t punctuation = 98;
inline constexpr std::uint8_t money = 95;
inline constexpr std::uint8_t measure = 90;
inline constexpr std::uint8_t aviation_cardinal = 89;
inline constexpr std::uint8_t date = 88;
inline constexpr std::uint8_t time = 85;
inline constexpr std::uint8_t electronic = 82;
inline constexpr std::uint8_t decimal = 80;
inline constexpr std::uint8_t fraction = 78;
inline constexpr std::uint8_t ordinal = 75;
inline constexpr std::uint8_t cardinal = 70;
}  // namespace priority

// A step of the English span chain. Converters that take no option ignore it;
// the time converter reads `small_numbers_as_words`. `reach` bounds the spans
// the converter can accept, so the sentence loop need not offer longer ones.
struct EnSpanStep {
    EnClass cls;
    std::uint8_t priority;
    std::function<std::optional<std::string>(const SpanText&, const NormalizeOptions&)> convert;
    SpanReach reach = {};
};

// A step of the English expression chain.
struct EnExpressionStep {
    EnClass cls;
    Converter convert;
};

struct ItnChains {
    std::vector<EnSpanStep> en_span;
    std::vector<EnExpressionStep> en_expression;
    // Tried before en_expression when aviation numbers are on.
    std::vector<EnExpressionStep> en_expression_aviation;
    std::vector<Converter> de;
    std::vector<Converter> es;
    // What the sentence loop runs instead of de and es (when not empty): the
    // same chains with a whitelist that reads a span only when it is one
    // whole phrase, so no span carries the numbers beside a phrase into it.
    std::vector<Converter> de_sentence;
    std::vector<Converter> es_sentence;
    std::vector<Converter> fr;
    // The reach of each converter of de_sentence, es_sentence and fr, in
    // chain order (an empty one bounds nothing): the sentence loop offers a
    // position only spans some converter of its chain can reach. A list whose
    // length is not its chain's bounds nothing.
    std::vector<SpanReach> de_sentence_reach;
    std::vector<SpanReach> es_sentence_reach;
    std::vector<SpanReach> fr_reach;
    // French cardinal reader used by the two-word fallback of one expression.
    NumberReader fr_words_to_number;
    std::vector<TextPass> hi;
    std::vector<TextPass> ja;
    std::vector<TextPass> zh;

    // The library's own chains with every converter built so far.
    static const ItnChains& builtin();
};

// The English span converter: the first class that accepts, with its priority.
std::optional<SpanConversion> itn_convert_en(const SpanText& span, const NormalizeOptions& options,
                                             const ItnChains& chains);

// English expression chain; a copy of the trimmed text when all decline.
std::string itn_expression_en(std::string_view text, bool lone_second_as_word,
                              const ItnChains& chains);

// English sentence: the sentence loop with itn_convert_en and the date check.
std::string itn_sentence_en(std::string_view text, std::uint64_t max_span_tokens,
                            const NormalizeOptions& options, const ItnChains& chains);

// First acceptance of a chain without priorities.
std::optional<std::string> run_chain(const std::vector<Converter>& chain, const SpanText& span);

// Each pass on the previous output.
std::string run_passes(const std::vector<TextPass>& passes, std::string_view text);

// The trimmed text before a trailing ! ? . , ; : or ellipsis, and the mark;
// nothing when no mark leaves a non-empty remainder.
struct SplitPunctuation {
    std::string_view remainder;
    std::string_view mark;
};
std::optional<SplitPunctuation> split_trailing_punctuation(std::string_view text);

}  // namespace textnorm
