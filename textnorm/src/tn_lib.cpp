#include "textnorm/tn_lib.h"

#include "textnorm/lib.h"
#include "textnorm/tn/de/chain.h"
#include "textnorm/tn/en/roman.h"
#include "textnorm/tn/en/chain.h"
#include "textnorm/tn/es/chain.h"
#include "textnorm/tn/fr/chain.h"
#include "textnorm/tn/hi/chain.h"
#include "textnorm/tn/ja/chain.h"
#include "textnorm/tn/zh/chain.h"
#include "textnorm/text_util.h"

namespace textnorm {

namespace {

std::vector<Converter> converters(std::span<const tn::TnClass> classes) {
    std::vector<Converter> chain;
    for (const tn::TnClass& entry : classes) chain.emplace_back(entry.parse);
    return chain;
}

TnChains make_builtin() {
    TnChains chains;
    chains.en = converters(tn::en::convert_chain());
    chains.de = converters(tn::de::chain());
    chains.es = converters(tn::es::chain());
    chains.fr = converters(tn::fr::chain());
    chains.hi = converters(tn::hi::chain());
    chains.ja = converters(tn::ja::chain());
    chains.zh = converters(tn::zh::chain());
    return chains;
}

const std::vector<Converter>& chain_for(std::string_view lang, const TnChains& chains) {
    if (lang == "fr") return chains.fr;
    if (lang == "es") return chains.es;
    if (lang == "de") return chains.de;
    if (lang == "zh") return chains.zh;
    if (lang == "hi") return chains.hi;
    if (lang == "ja") return chains.ja;
    return chains.en;
}

std::string expression(std::string_view input, const std::vector<Converter>& chain) {
    const std::string_view trimmed = text::trim(input);
    if (auto spoken = run_chain(chain, trimmed)) return std::move(*spoken);
    return std::string(trimmed);
}

}  // namespace

const TnChains& TnChains::builtin() {
    static const TnChains chains = make_builtin();
    return chains;
}

std::string tn_normalize(std::string_view text, const TnChains& chains) {
    return expression(text, chains.en);
}

std::string tn_normalize_lang(std::string_view text, std::string_view lang, const TnChains& chains) {
    return expression(text, chain_for(lang, chains));
}

std::string tn_normalize_sentence_with_max_span(std::string_view text, std::uint64_t max_span_tokens,
                                                const TnChains& chains) {
    return tn_normalize_sentence_with_max_span_lang(text, "en", max_span_tokens, chains);
}

std::string tn_normalize_sentence_with_max_span_lang(std::string_view text, std::string_view lang,
                                                     std::uint64_t max_span_tokens,
                                                     const TnChains& chains) {
    const auto& chain = chain_for(lang, chains);
    const SpanConverter convert = [&chain](std::string_view span) -> std::optional<SpanConversion> {
        if (auto spoken = run_chain(chain, span)) return SpanConversion{std::move(*spoken), 0};
        return std::nullopt;
    };
    return run_span_rewrite(text, max_span_tokens, convert);
}

std::string tn_normalize_sentence(std::string_view text, const TnChains& chains) {
    return tn_normalize_sentence_with_max_span(text, kDefaultMaxSpanTokens, chains);
}

std::string tn_normalize_sentence_lang(std::string_view text, std::string_view lang,
                                       const TnChains& chains) {
    return tn_normalize_sentence_with_max_span_lang(text, lang, kDefaultMaxSpanTokens, chains);
}

std::string tn_normalize_sentence_lang_with_options(std::string_view text, std::string_view lang,
                                                    const NormalizeOptions& options,
                                                    const TnChains& chains) {
    const std::uint64_t limit = options.max_span_tokens.value_or(kDefaultMaxSpanTokens);
    if (options.spell_roman_enumerators && (lang.empty() || lang == "en")) {
        const std::string spelled = tn::en::roman::spell_enumerators(text);
        return tn_normalize_sentence_with_max_span_lang(spelled, lang, limit, chains);
    }
    return tn_normalize_sentence_with_max_span_lang(text, lang, limit, chains);
}

}  // namespace textnorm
