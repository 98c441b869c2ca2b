/*
 * Routes spoken text to the written form through one of three routes picked by language code.
 * French, German and Spanish use chains of converters tried in order; Hindi, Japanese and Chinese
 * use passes over the whole text; any other code falls back to English. The expression entries
 * treat the input as one phrase, while the sentence entries hand converters to run_sentence_loop,
 * which offers them spans of the text. The converters and passes come from the ItnChains argument,
 * which is only read here, so the functions keep no state between calls.
 */
#include "textnorm/lib.h"

#include "textnorm/text_util.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace textnorm {

namespace {

// Null means that the language has no converter chain, and callers use that answer to choose
// another route. Codes are compared exactly, so "FR" or "fr-CA" gets null and ends up on the
// English path.
const std::vector<Converter>* span_chain(std::string_view lang, const ItnChains& chains) {
    if (lang == "fr") return &chains.fr;
    if (lang == "de") return &chains.de;
    if (lang == "es") return &chains.es;
    return nullptr;
}

// The chain of the sentence loop: the language's own where it has one.
const std::vector<Converter>* sentence_chain(std::string_view lang, const ItnChains& chains) {
    // An empty sentence chain falls through to the span chain, so a language without its own
    // sentence converters still converts sentences. French has no separate sentence chain and
    // always takes this fallback.
    if (lang == "de" && !chains.de_sentence.empty()) return &chains.de_sentence;
    if (lang == "es" && !chains.es_sentence.empty()) return &chains.es_sentence;
    return span_chain(lang, chains);
}

// The reaches of the converters of the sentence chain, when every one has one.
const std::vector<SpanReach>* sentence_reaches(std::string_view lang, const ItnChains& chains) {
    const std::vector<Converter>* chain = sentence_chain(lang, chains);
    const std::vector<SpanReach>* reaches = nullptr;
    if (chain == &chains.de_sentence) reaches = &chains.de_sentence_reach;
    if (chain == &chains.es_sentence) reaches = &chains.es_sentence_reach;
    if (chain == &chains.fr) reaches = &chains.fr_reach;
    // For a language without a chain both pointers are null, and testing reaches first keeps chain
    // from being dereferenced. The sizes must match because BoundedChain pairs converter k with
    // reach k. A German or Spanish span chain used as the fallback has no reaches and also ends
    // here.
    if (reaches == nullptr || reaches->size() != chain->size()) return nullptr;
    for (const SpanReach& reach : *reaches) {
        // One unset reach rejects the whole list, since BoundedChain calls each of them without
        // checking. The caller then runs the plain, unbounded chain.
        if (!reach) return nullptr;
    }
    return reaches;
}

// A sentence chain whose converters are bounded by their reaches: the loop
// offers a position spans up to the furthest reach, and each span goes only
// to the converters that reach its end (past its reach a converter answers
// nothing, so the first answer of the chain stays the same). One per
// sentence, on one thread.
class BoundedChain {
public:
    // Both vectors are held by reference and must outlive this object. ends_ gets one slot per
    // reach here and is overwritten in place for each position, so no allocation is needed later.
    BoundedChain(const std::vector<Converter>& chain, const std::vector<SpanReach>& reaches)
        : chain_(chain), reaches_(reaches), ends_(reaches.size(), 0) {}

    // Records the position and each converter's end there, for the convert calls that follow. With
    // start 3, limit 10 and reaches answering 5 and 12, ends_ becomes {5, 12} and the result is
    // 10. A span ending at 7 then skips the first converter and tries the second. When no
    // converter reaches past start, the result is start, unless limit is lower.
    std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
        sentence_ = &sentence;
        start_ = start;
        std::size_t furthest = start;
        for (std::size_t k = 0; k < reaches_.size(); ++k) {
            ends_[k] = reaches_[k](sentence, start, limit);
            furthest = std::max(furthest, ends_[k]);
        }
        return std::min(furthest, limit);
    }

    // The stored ends hold only for the sentence and start of the last reach call, so both are
    // compared before they are trusted. The sentence is compared by address, not by content.
    // Without a match the chain runs in full, which is slower but gives up no answer.
    std::optional<SpanConversion> convert(const SpanText& span) const {
        // Spans of another position or text go to every converter.
        const bool bounded = span.sentence() != nullptr && span.sentence() == sentence_ && span.start() == start_;
        for (std::size_t k = 0; k < chain_.size(); ++k) {
            if (bounded && span.end() > ends_[k]) continue;
            if (auto written = chain_[k](span)) return SpanConversion{std::move(*written), 0};
        }
        return std::nullopt;
    }

private:
    const std::vector<Converter>& chain_;
    const std::vector<SpanReach>& reaches_;
    const SentenceText* sentence_ = nullptr;
    std::size_t start_ = 0;
    std::vector<std::size_t> ends_;
};

// These languages rewrite the whole text in passes, so they have no spans and no span limit. A
// code listed here must not be listed in span_chain too, because the sentence and expression
// entries test the two in a different order.
const std::vector<TextPass>* text_passes(std::string_view lang, const ItnChains& chains) {
    if (lang == "hi") return &chains.hi;
    if (lang == "ja") return &chains.ja;
    if (lang == "zh") return &chains.zh;
    return nullptr;
}

std::uint64_t limit_or_default(const NormalizeOptions& options) {
    return options.max_span_tokens.value_or(kDefaultMaxSpanTokens);
}

// Devanagari letters with a precomposed nukta (U+0958..U+095F) and their bases.
constexpr char32_t kNukta = U'\u093C';
// The index is the distance from U+0958, so the order must not change: U+0959 has index 1 and the
// base U+0916. The same table is read backwards when the letters are composed again.
constexpr char32_t kNuktaBases[8] = {U'\u0915', U'\u0916', U'\u0917', U'\u091C',
                                     U'\u0921', U'\u0922', U'\u092B', U'\u092F'};

// Runs the passes on text where each precomposed letter is split into base and nukta, so they see
// a single spelling. Text without precomposed letters goes to the passes untouched, and its result
// is not recomposed.
std::string normalize_hindi(std::string_view trimmed, const std::vector<TextPass>& passes) {
    const auto cps = text::code_points(trimmed);
    bool precomposed = false;
    bool separate_nukta = false;
    for (const auto& c : cps) {
        precomposed = precomposed || (c.cp >= U'\u0958' && c.cp <= U'\u095F');
        separate_nukta = separate_nukta || c.cp == kNukta;
    }
    if (!precomposed) return run_passes(passes, trimmed);

    std::string decomposed;
    // Each split letter grows from three UTF-8 bytes to six; the extra 8 bytes cover two such
    // letters before the string may have to grow again.
    decomposed.reserve(trimmed.size() + 8);
    for (const auto& c : cps) {
        if (c.cp >= U'\u0958' && c.cp <= U'\u095F') {
            text::append_utf8(decomposed, kNuktaBases[c.cp - U'\u0958']);
            text::append_utf8(decomposed, kNukta);
        } else {
            decomposed.append(trimmed.substr(c.offset, c.length));
        }
    }
    std::string result = run_passes(passes, decomposed);
    // Input that mixed both spellings keeps the separate form throughout, because the result no
    // longer shows which letters were precomposed.
    if (separate_nukta) return result;

    // The caller wrote precomposed letters only: give them back that way.
    const auto out_cps = text::code_points(result);
    std::string composed;
    composed.reserve(result.size());
    for (std::size_t i = 0; i < out_cps.size(); ++i) {
        if (i + 1 < out_cps.size() && out_cps[i + 1].cp == kNukta) {
            bool done = false;
            for (char32_t k = 0; k < 8; ++k) {
                if (kNuktaBases[k] == out_cps[i].cp) {
                    text::append_utf8(composed, U'\u0958' + k);
                    // Steps over the nukta just merged into the letter; the loop's own increment
                    // then moves past the base. A nukta after a letter outside the table is not
                    // merged, and both are copied as they stand.
                    ++i;
                    done = true;
                    break;
                }
            }
            if (done) continue;
        }
        composed.append(result, out_cps[i].offset, out_cps[i].length);
    }
    return composed;
}

}  // namespace

std::string normalize(std::string_view text, const ItnChains& chains) {
    return itn_expression_en(text, false, chains);
}

std::string normalize_with_options(std::string_view input, const NormalizeOptions& options,
                                   const ItnChains& chains) {
    if (!options.aviation_numbers) {
        return itn_expression_en(input, options.lone_second_as_word, chains);
    }
    // The aviation steps see the trimmed text as one span, and the first that answers wins. If
    // none does, the ordinary English expression path takes over, so the option adds readings
    // without removing the usual ones.
    const std::string_view trimmed = text::trim(input);
    const SpanText span(trimmed);
    for (const auto& step : chains.en_expression_aviation) {
        if (auto written = step.convert(span)) return std::move(*written);
    }
    return itn_expression_en(trimmed, options.lone_second_as_word, chains);
}

std::string normalize_sentence(std::string_view text, const ItnChains& chains) {
    return itn_sentence_en(text, kDefaultMaxSpanTokens, NormalizeOptions{}, chains);
}

std::string normalize_sentence_with_options(std::string_view text, const NormalizeOptions& options,
                                            const ItnChains& chains) {
    return itn_sentence_en(text, limit_or_default(options), options, chains);
}

std::string normalize_sentence_lang(std::string_view text, std::string_view lang,
                                    const ItnChains& chains) {
    return normalize_sentence_with_max_span_lang(text, lang, kDefaultMaxSpanTokens, chains);
}

std::string normalize_sentence_with_max_span_lang(std::string_view text, std::string_view lang,
                                                  std::uint64_t max_span_tokens,
                                                  const ItnChains& chains) {
    // Tested first because pass languages do not go through the span loop: max_span_tokens has no
    // effect on them.
    if (text_passes(lang, chains) != nullptr) return normalize_with_lang(text, lang, chains);
    if (const auto* chain = sentence_chain(lang, chains)) {
        if (const auto* reaches = sentence_reaches(lang, chains)) {
            // The two lambdas share this object by reference: reach fills the ends that convert
            // reads. It is a local that lives until run_sentence_loop has returned, so neither
            // lambda may be kept longer than that.
            BoundedChain bounded(*chain, *reaches);
            const SpanConverter convert = [&bounded](const SpanText& span) { return bounded.convert(span); };
            const SpanReach reach = [&bounded](const SentenceText& sentence, std::size_t start, std::size_t limit) {
                return bounded.reach(sentence, start, limit);
            };
            return run_sentence_loop(text, max_span_tokens, convert, SentenceRules{}, reach);
        }
        const SpanConverter convert = [chain](const SpanText& span) -> std::optional<SpanConversion> {
            if (auto written = run_chain(*chain, span)) return SpanConversion{std::move(*written), 0};
            return std::nullopt;
        };
        return run_sentence_loop(text, max_span_tokens, convert, SentenceRules{});
    }
    return itn_sentence_en(text, max_span_tokens, NormalizeOptions{}, chains);
}

std::string normalize_sentence_lang_with_options(std::string_view text, std::string_view lang,
                                                 const NormalizeOptions& options,
                                                 const ItnChains& chains) {
    const std::uint64_t limit = limit_or_default(options);
    if (span_chain(lang, chains) != nullptr || text_passes(lang, chains) != nullptr) {
        return normalize_sentence_with_max_span_lang(text, lang, limit, chains);
    }
    // Only these three flags are carried over; the other fields keep their defaults, and the limit
    // travels as its own argument. For languages with a chain or passes the flags are not used at
    // all.
    NormalizeOptions english;
    english.aviation_numbers = options.aviation_numbers;
    english.lone_second_as_word = options.lone_second_as_word;
    english.small_numbers_as_words = options.small_numbers_as_words;
    return itn_sentence_en(text, limit, english, chains);
}

// Uses the span chain, not the sentence chain, because the whole input is one expression. If the
// full text has no conversion, it is tried without its trailing mark, which is put back after a
// space: a remainder converted to "12" with the mark "." gives "12 .". Chain languages return the
// trimmed input when nothing matches and never fall back to English.
std::string normalize_with_lang(std::string_view input, std::string_view lang,
                                const ItnChains& chains) {
    const std::string_view trimmed = text::trim(input);
    if (const auto* chain = span_chain(lang, chains)) {
        if (auto written = run_chain(*chain, SpanText(trimmed))) return std::move(*written);
        if (const auto split = split_trailing_punctuation(trimmed)) {
            if (auto written = run_chain(*chain, split->remainder)) {
                return *written + " " + std::string(split->mark);
            }
        }
        // Last resort for French: a number word followed by one other word. A value of 25 with the
        // second word "x" gives "25 x". Values under 10 stay as words, and that bound also means
        // the digit loop below cannot leave an empty string.
        if (lang == "fr" && chains.fr_words_to_number) {
            const auto words = text::split_white_space(trimmed);
            if (words.size() == 2) {
                const auto value = chains.fr_words_to_number(text::to_lower(words[0]));
                if (value && *value >= 10) {
                    // Decimal digits of a non-negative 128-bit value.
                    std::string digits;
                    for (Int128 v = *value; v > 0; v /= 10) {
                        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
                    }
                    return digits + " " + std::string(words[1]);
                }
            }
        }
        return std::string(trimmed);
    }
    if (lang == "hi") return normalize_hindi(trimmed, chains.hi);
    if (lang == "ja" || lang == "zh") return run_passes(*text_passes(lang, chains), trimmed);
    return itn_expression_en(trimmed, false, chains);
}

}  // namespace textnorm
