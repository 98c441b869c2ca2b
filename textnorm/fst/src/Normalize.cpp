// Language dispatch of grammar normalization.

#include "textnorm/fst/Normalize.h"

#include <array>

#include "Driver.h"
#include "EmbeddedGrammars.h"
#include "textnorm/fst/Languages.h"
#include "textnorm/tn/en/roman.h"
#include "textnorm/tn/lone_signs.h"
#include "textnorm/tn/sign_words.h"

namespace textnorm::fst {

// Named kinds answer with string literals, while `other` answers with the key stored beside the
// kind, so that view lasts only as long as the storage behind `key`. The return after the switch
// serves a `kind` value outside the listed cases.
std::string_view SpanClass::name() const {
    switch (kind) {
        case SpanKind::word: return "word";
        case SpanKind::punctuation: return "punctuation";
        case SpanKind::cardinal: return "cardinal";
        case SpanKind::ordinal: return "ordinal";
        case SpanKind::decimal: return "decimal";
        case SpanKind::fraction: return "fraction";
        case SpanKind::time: return "time";
        case SpanKind::measure: return "measure";
        case SpanKind::percent: return "percent";
        case SpanKind::date: return "date";
        case SpanKind::telephone: return "telephone";
        case SpanKind::money: return "money";
        case SpanKind::electronic: return "electronic";
        case SpanKind::verbatim: return "verbatim";
        case SpanKind::letters: return "letters";
        case SpanKind::abbreviation: return "abbreviation";
        case SpanKind::other: return key;
    }
    return key;
}

// Defines both entry points inside a namespace named after the language code, so that CLASSIFY,
// VERBALIZE and POST resolve to that language's own grammars. `post` is pasted in as an expression
// and evaluated inside each function; `nullptr` hands the driver no post-processor. The empty
// separator of zh and ja, against a space for the others, is what the driver receives for joining
// tokens.
#define TEXTNORM_FST_PIPELINES(code, post, separator)                                                 \
    namespace code {                                                                                 \
    std::string normalize(std::string_view text) {                                                   \
        const Grammar& classifier = CLASSIFY.get();                                                  \
        const Grammar& verbalizer = VERBALIZE.get();                                                 \
        return driver::normalize(classifier, verbalizer, post, text, separator);                     \
    }                                                                                                \
    std::optional<AlignedResult> normalize_aligned(std::string_view text) {                          \
        const Grammar& classifier = CLASSIFY.get();                                                  \
        const Grammar& verbalizer = VERBALIZE.get();                                                 \
        return driver::normalize_aligned(classifier, verbalizer, post, text, separator);             \
    }                                                                                                \
    }

// The post-processor is read after the verbalizer, so a language loads its grammars in table order.
TEXTNORM_FST_PIPELINES(en, &POST.get(), " ")
TEXTNORM_FST_PIPELINES(de, nullptr, " ")
TEXTNORM_FST_PIPELINES(es, nullptr, " ")
TEXTNORM_FST_PIPELINES(fr, nullptr, " ")
TEXTNORM_FST_PIPELINES(hi, &POST.get(), " ")
TEXTNORM_FST_PIPELINES(it, nullptr, " ")
TEXTNORM_FST_PIPELINES(zh, nullptr, "")
TEXTNORM_FST_PIPELINES(ja, nullptr, "")

#undef TEXTNORM_FST_PIPELINES

namespace {

// One row of the dispatch table; plain function pointers let the whole table be a compile-time
// constant.
struct Language {
    std::string_view code;
    std::string (*normalize)(std::string_view);
    std::optional<AlignedResult> (*normalize_aligned)(std::string_view);
};

// A new language needs a pipeline expansion above, a row here and a larger array size. With fewer
// rows than the size, the remaining ones would hold an empty code and null pointers, which `find`
// cannot return because it accepts two-byte codes only.
constexpr std::array<Language, 8> kLanguages{{
    {"en", en::normalize, en::normalize_aligned},
    {"de", de::normalize, de::normalize_aligned},
    {"es", es::normalize, es::normalize_aligned},
    {"fr", fr::normalize, fr::normalize_aligned},
    {"hi", hi::normalize, hi::normalize_aligned},
    {"it", it::normalize, it::normalize_aligned},
    {"zh", zh::normalize, zh::normalize_aligned},
    {"ja", ja::normalize, ja::normalize_aligned},
}};

// Matches the code exactly, so "EN", "en-US" and an empty string all give null. The pointer refers
// to the static table and needs no release.
const Language* find(std::string_view lang) {
    if (lang.size() != 2) return nullptr;
    for (const auto& row : kLanguages) {
        if (row.code == lang) return &row;
    }
    return nullptr;
}

}  // namespace

// An empty result here means only that the language has no row: when the grammars cannot read the
// text, the driver returns the text itself. Lone signs are spoken first, and the second sign pass
// works on that result.
std::optional<std::string> normalize_lang(std::string_view text, std::string_view lang) {
    const Language* row = find(lang);
    if (!row) return std::nullopt;
    // Signs the German and Hindi grammars do not read are words first, as on the
    // rule path. The aligned run reads the text as written: its spans are
    // places in it.
    return row->normalize(tn::speak_signs(tn::speak_lone_signs(text, lang), lang));
}

// The enumerators are rewritten before `normalize_lang`, so the sign passes and the grammars
// already see the rewritten text. For a language such as "de" the option has no effect and the
// text goes through as given.
std::optional<std::string> normalize_lang_with_options(std::string_view text, std::string_view lang,
                                                       const GrammarOptions& options) {
    if (options.spell_roman_enumerators && (lang.empty() || lang == "en")) {
        return normalize_lang(tn::en::roman::spell_enumerators(text), lang);
    }
    return normalize_lang(text, lang);
}

// Empty for an unknown language and also when the classifier cannot read the text, so a caller
// cannot tell the two apart from the result alone.
std::optional<AlignedResult> normalize_aligned(std::string_view text, std::string_view lang) {
    const Language* row = find(lang);
    if (!row) return std::nullopt;
    return row->normalize_aligned(text);
}

}  // namespace textnorm::fst
