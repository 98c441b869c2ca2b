/*
 * Picks the chain of classes for a language code and runs it over a single span or a whole
 * sentence. The single-span calls return the first class's reading, or the trimmed text if none
 * reads it. The sentence calls all end in run_tn_sentence, after passes that rewrite signs and,
 * for Chinese and Japanese, addresses and numbers glued to characters. Those passes feed one
 * another, so their order matters.
 */
#include "textnorm/tn_lib.h"

#include "textnorm/lib.h"
#include "textnorm/text_util.h"
#include "textnorm/tn/de/chain.h"
#include "textnorm/tn/en/chain.h"
#include "textnorm/tn/en/roman.h"
#include "textnorm/tn/es/chain.h"
#include "textnorm/tn/fr/chain.h"
#include "textnorm/tn/hi/chain.h"
#include "textnorm/tn/ja/chain.h"
#include "textnorm/tn/zh/chain.h"
#include "textnorm/tn/zh/listed_places.h"
#include "textnorm/tn/lone_signs.h"
#include "textnorm/tn/sign_words.h"
#include "tn_glued_addresses.h"
#include "tn_glued_numbers.h"
#include "tn_sentence.h"

#include <span>

namespace textnorm {

namespace {

// Chain order alone decides: the first class that reads the span wins, even if a later one has
// another priority. The priority is only passed on with the text. An empty span is refused before
// any class sees it.
std::optional<TnMatch> run_classes(std::span<const tn::TnClass> classes, std::string_view span) {
    if (span.empty()) return std::nullopt;
    for (const tn::TnClass& entry : classes) {
        if (std::optional<std::string> spoken = entry.parse(span)) {
            return TnMatch{std::move(*spoken), entry.priority};
        }
    }
    return std::nullopt;
}

// The ten-class chain of a language other than English, or nothing.
std::optional<std::span<const tn::TnClass>> language_chain(std::string_view lang) {
    // Codes are compared exactly. "en", an empty code and unknown codes give nullopt, which
    // tn_convert and the sentence path take as English.
    if (lang == "fr") return tn::fr::chain();
    if (lang == "es") return tn::es::chain();
    if (lang == "de") return tn::de::chain();
    if (lang == "zh") return tn::zh::chain();
    if (lang == "hi") return tn::hi::chain();
    if (lang == "ja") return tn::ja::chain();
    return std::nullopt;
}

std::string first_or_same(std::span<const tn::TnClass> classes, std::string_view text) {
    if (std::optional<TnMatch> match = run_classes(classes, text)) return std::move(match->text);
    return std::string(text);
}

}  // namespace

namespace tn {

// Pairs are taken from the left without overlap, so three backticks become one double quote
// followed by one backtick. A lone backtick stays.
std::string replace_backtick_quotes(std::string_view text) {
    // Copied a run at a time: most sentences hold no pair at all.
    std::string out;
    // Two bytes become one, so the result is never longer than the input.
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("``", from)) != std::string_view::npos; from = at + 2) {
        out.append(text, from, at - from);
        out += '"';
    }
    out.append(text, from);
    return out;
}

namespace en {
std::optional<TnMatch> convert(std::string_view span) {
    return run_classes(convert_chain(), span);
}
}  // namespace en

namespace hi {
// Does no trimming itself; tn_normalize_lang trims before it calls.
std::string normalize_span(std::string_view text) {
    return first_or_same(chain(), text);
}
}  // namespace hi

namespace ja {
std::string normalize_span(std::string_view text) {
    return first_or_same(chain(), text);
}
}  // namespace ja

}  // namespace tn

std::optional<TnMatch> tn_convert(std::string_view lang, std::string_view span) {
    if (std::optional<std::span<const tn::TnClass>> classes = language_chain(lang)) {
        return run_classes(*classes, span);
    }
    return tn::en::convert(span);
}

// Uses the expression chain, whereas tn_convert and the sentence calls use the convert chain for
// English, so the same span may read differently through the two.
std::string tn_normalize(std::string_view text) {
    return first_or_same(tn::en::expression_chain(), text::trim(text));
}

// When no class reads the text, the trimmed text comes back, not the original with its outer white
// space.
std::string tn_normalize_lang(std::string_view text, std::string_view lang) {
    const std::string_view trimmed = text::trim(text);
    if (lang == "hi") return tn::hi::normalize_span(trimmed);
    if (lang == "ja") return tn::ja::normalize_span(trimmed);
    if (std::optional<std::span<const tn::TnClass>> classes = language_chain(lang)) {
        return first_or_same(*classes, trimmed);
    }
    return tn_normalize(trimmed);
}

// The lone signs are spoken first and speak_signs works on that result; the sentence loop sees
// only the outcome of both.
std::string tn_normalize_sentence_with_max_span(std::string_view text, std::uint64_t max_span_tokens) {
    return run_tn_sentence(tn::speak_signs(tn::speak_lone_signs(text, "en"), "en"), max_span_tokens,
                           tn::en::convert_chain());
}

std::string tn_normalize_sentence_with_max_span_lang(std::string_view written, std::string_view lang,
                                                     std::uint64_t max_span_tokens) {
    if (lang.empty() || lang == "en") return tn_normalize_sentence_with_max_span(written, max_span_tokens);
    // Signs the classes do not read are words first, as on the grammar path.
    const std::string said = tn::speak_signs(tn::speak_lone_signs(written, lang), lang);
    // A view into `said`, which must stay a named local: the view is used until the function
    // returns.
    const std::string_view text = said;
    // The chain tn_convert runs for the code.
    const std::span<const tn::TnClass> chain = language_chain(lang).value_or(tn::en::convert_chain());
    // Numbers glued to Chinese or Japanese characters are read where they stand,
    // addresses glued to them first stand apart.
    // Chinese places after 第 in a list or range are words first, as on the grammar path.
    if (lang == "zh") {
        // Runs before the numbers are read, while the digits of the list or range are still there
        // to be found.
        const std::string places = tn::zh::speak_listed_places(text);
        return run_tn_sentence(read_glued_numbers(part_glued_addresses(places), chain), max_span_tokens, chain);
    }
    if (lang == "ja") return run_tn_sentence(read_glued_numbers(part_glued_addresses(text), chain), max_span_tokens, chain);
    return run_tn_sentence(text, max_span_tokens, chain);
}

std::string tn_normalize_sentence(std::string_view text) {
    return tn_normalize_sentence_with_max_span(text, kDefaultMaxSpanTokens);
}

std::string tn_normalize_sentence_lang(std::string_view text, std::string_view lang) {
    return tn_normalize_sentence_with_max_span_lang(text, lang, kDefaultMaxSpanTokens);
}

std::string tn_normalize_sentence_lang_with_options(std::string_view text, std::string_view lang,
                                                    const NormalizeOptions& options) {
    // The default applies only when the option is unset; an explicit 0 is passed on, and
    // run_tn_sentence counts it as 1.
    const std::uint64_t limit = options.max_span_tokens.value_or(kDefaultMaxSpanTokens);
    // For other languages the option has no effect. The enumerators are spelled before the signs
    // and classes see the text.
    if (options.spell_roman_enumerators && (lang.empty() || lang == "en")) {
        return tn_normalize_sentence_with_max_span_lang(tn::en::roman::spell_enumerators(text), lang, limit);
    }
    return tn_normalize_sentence_with_max_span_lang(text, lang, limit);
}

}  // namespace textnorm
