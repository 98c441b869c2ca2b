/*
 * Turns spoken Spanish fractions into written ones, such as "tres cuartos" into "3/4" and "dos y
 * medio" into "2 1/2". parse() lower-cases the span, answers a few set phrases with their own
 * words, takes off a leading "menos " and splits a mixed number at " y " before it reads the rest
 * as a numerator followed by one denominator word. Denominators come from a fixed table first and
 * from the "-avo" endings second. reach() searches by stems of the same words, so table, endings
 * and stems have to change together.
 */
#include "textnorm/itn/es/fraction.h"

#include "span_text.h"

#include "textnorm/text_util.h"

#include <array>
#include <unordered_map>

namespace textnorm::itn::es::fraction {

namespace {

const std::unordered_map<std::string_view, cardinal::Int128>& denominators() {
    static const std::unordered_map<std::string_view, cardinal::Int128> table = {
        {"medio", 2},          {"media", 2},           {"medios", 2},
        {"medias", 2},         {"tercio", 3},          {"tercios", 3},
        {"cuarto", 4},         {"cuarta", 4},          {"cuartos", 4},
        {"cuartas", 4},        {"quinto", 5},          {"quinta", 5},
        {"quintos", 5},        {"quintas", 5},         {"sexto", 6},
        {"sextos", 6},         {"séptimo", 7},         {"séptimos", 7},
        {"octavo", 8},         {"octavos", 8},         {"noveno", 9},
        {"novenos", 9},        {"décimo", 10},         {"décimos", 10},
        {"onceavo", 11},       {"onceavos", 11},       {"doceavo", 12},
        {"doceavos", 12},      {"treceavo", 13},       {"treceavos", 13},
        {"catorceavo", 14},    {"catorceavos", 14},    {"quinceavo", 15},
        {"quinceavos", 15},    {"dieciseisavo", 16},   {"dieciseisavos", 16},
        {"diecisieteavo", 17}, {"diecisieteavos", 17}, {"dieciochoavo", 18},
        {"dieciochoavos", 18}, {"diecinueveavo", 19},  {"diecinueveavos", 19},
        {"veinteavo", 20},     {"veinteavos", 20},     {"vigésimo", 20},
        {"vigésimos", 20},     {"treintavo", 30},      {"treintavos", 30},
        {"cuarentavo", 40},    {"cuarentavos", 40},    {"cincuentavo", 50},
        {"cincuentavos", 50},
    };
    return table;
}

// Returning one of these as spoken counts as a result, not as a failure. Only the whole span is
// compared, so "menos un medio" still becomes "-1/2" and "dos y un cuarto" becomes "2 1/4".
constexpr std::array<std::string_view, 7> kAnsweredWithThemselves = {
    "medio", "media", "un medio", "una media", "un cuarto", "un tercio", "una cuarta"};

// Denominator words built on "-avo": "cientodosavos" 102, "treintaunavos" 31.
std::optional<cardinal::Int128> suffix_value(std::string_view word) {
    static constexpr std::array<std::string_view, 4> kEndings = {"avos", "avo", "avas", "ava"};
    std::optional<std::string_view> stem;
    for (const auto ending : kEndings) {
        if ((stem = detail::strip_suffix(word, ending))) break;
    }
    if (!stem) return std::nullopt;
    if (*stem == "cuarentiun") return 41;
    if (*stem == "treintaiun" || *stem == "treintaun") return 31;
    if (*stem == "cientoun") return 101;
    if (stem->size() <= 3) return std::nullopt;
    if (stem->starts_with("ciento")) {
        if (const auto n = small_number(stem->substr(6))) return 100 + *n;
        return std::nullopt;
    }
    // Takes the shorter joined form too: "ciendosavos" has the stem "ciendos", which leaves "dos"
    // and gives 102. Together with the cases above, the function reads 31, 41 and 101 to 109 and
    // nothing else.
    if (stem->size() >= 5 && stem->starts_with("cien")) {
        if (const auto n = small_number(stem->substr(4))) return 100 + *n;
    }
    return std::nullopt;
}

std::optional<cardinal::Int128> numerator_value(std::string_view text) {
    if (text == "un" || text == "una" || text == "uno") return 1;
    return cardinal::words_to_number(text);
}

}  // namespace

// Reads one word as 1 to 9. Zero gives nothing, so a stem such as "cientocero" is not taken for
// 100.
std::optional<cardinal::Int128> small_number(std::string_view word) {
    if (word == "un" || word == "uno" || word == "una") return 1;
    const auto digit = cardinal::word_to_digit(word);
    if (!digit || *digit < 2) return std::nullopt;
    return *digit;
}

std::optional<cardinal::Int128> denominator_value(std::string_view word) {
    if (const auto it = denominators().find(word); it != denominators().end()) return it->second;
    return suffix_value(word);
}

// The last word must be the denominator and everything before it the numerator, so a lone
// "cuartos" gives nothing.
std::optional<std::string> parse_simple(std::string_view text) {
    const auto list = detail::words(text);
    if (list.size() < 2) return std::nullopt;
    const auto denominator = denominator_value(list.back());
    if (!denominator) return std::nullopt;
    const std::string numerator_text(textnorm::text::trim(detail::join(list, 0, list.size() - 1)));
    const auto numerator = numerator_value(numerator_text);
    if (!numerator) return std::nullopt;
    return detail::to_decimal(*numerator) + "/" + detail::to_decimal(*denominator);
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string t = detail::lowered(span);
    for (const auto phrase : kAnsweredWithThemselves) {
        if (phrase == t) return t;
    }
    std::string sign;
    std::string_view body = t;
    if (body.starts_with("menos ")) {
        sign = "-";
        body.remove_prefix(6);
    }

    // Split at the last " y " because the whole number may hold one itself: "treinta y dos y
    // medio" has to give 32 and "medio", hence "32 1/2".
    if (const auto parts = detail::split_last(body, " y ")) {
        const auto whole = cardinal::words_to_number(parts->before);
        if (const auto fraction = parse_simple(parts->after); fraction && whole) {
            return sign + detail::to_decimal(*whole) + " " + *fraction;
        }
        // "dos y medio", "tres y cuarto": one denominator word after the whole
        // number is one such part; read as a numerator "dos y" it would be wrong.
        const auto after = detail::words(parts->after);
        if (after.size() == 1) {
            const auto denominator = denominator_value(after.front());
            if (denominator && whole) {
                return sign + detail::to_decimal(*whole) + " 1/" + detail::to_decimal(*denominator);
            }
            if (denominator) return std::nullopt;
        }
    }

    if (const auto fraction = parse_simple(body)) return sign + *fraction;
    return std::nullopt;
}

namespace {

// Every reading ends with a denominator word, and each holds one of these.
bool holds_es_denominator_stem(std::string_view token_lower) {
    // These stems cover the whole table, with "av" standing for the forms in "-avo" and "-ava". A
    // new denominator word that holds none of them needs its stem added here.
    static const PhraseWords words({"medi", "terci", "cuart", "quint", "sext", "séptim", "octav", "noven",
                                    "décim", "vigésim", "av"});
    return words.held_by(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_es_denominator_stem);
}

}  // namespace textnorm::itn::es::fraction
