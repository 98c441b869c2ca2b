/*
 * Turns spoken Spanish ordinals into figures with a raised ending, so "vigésimo primero" becomes
 * "21.º". reach measures how many tokens from a start could form an ordinal, and parse converts
 * such a span or returns nothing. Both look words up in the same two tables, so a word added to
 * either table widens what they accept together. Ordinals from first to ninth that stand alone
 * stay in words.
 */
#include "textnorm/itn/es/ordinal.h"

#include "span_text.h"

#include "textnorm/text_util.h"

#include <algorithm>

namespace textnorm::itn::es::ordinal {

namespace {

// The 'r' ending serves shortened forms, so "decimoprimer" gives "11.ᵉʳ". Any mark other than 'f'
// and 'r' gets the masculine ending.
std::string_view mark_text(char mark) {
    switch (mark) {
        case 'f': return ".\u00AA";
        case 'r': return ".\u1D49\u02B3";
        default: return ".\u00BA";
    }
}

}  // namespace

// Words that parse converts even when they stand alone, such as "undécimo" to "11.º". The table is
// built on the first call and the reference stays valid afterwards.
const OrdinalMap& ORDINALS() {
    static const OrdinalMap table = {
        {"décimo", {10, 'm'}},          {"décima", {10, 'f'}},
        {"undécimo", {11, 'm'}},        {"undécima", {11, 'f'}},
        {"duodécimo", {12, 'm'}},       {"duodécima", {12, 'f'}},
        {"decimotercero", {13, 'm'}},   {"decimotercera", {13, 'f'}},
        {"decimocuarto", {14, 'm'}},    {"decimoquinto", {15, 'm'}},
        {"decimosexto", {16, 'm'}},     {"decimoséptimo", {17, 'm'}},
        {"decimoctavo", {18, 'm'}},     {"decimonoveno", {19, 'm'}},
        {"vigésimo", {20, 'm'}},        {"vigésima", {20, 'f'}},
        {"vigesimosegundo", {22, 'm'}}, {"vigesimosegunda", {22, 'f'}},
        {"vigesimoctavo", {28, 'm'}},   {"trigésimo", {30, 'm'}},
        {"trigésima", {30, 'f'}},       {"cuadragésimo", {40, 'm'}},
        {"quincuagésimo", {50, 'm'}},   {"sexagésimo", {60, 'm'}},
        {"septuagésimo", {70, 'm'}},    {"octogésimo", {80, 'm'}},
        {"nonagésimo", {90, 'm'}},      {"centésimo", {100, 'm'}},
        {"centésima", {100, 'f'}},      {"decimoprimero", {11, 'm'}},
        {"decimoprimera", {11, 'f'}},   {"decimoprimer", {11, 'r'}},
    };
    return table;
}

// parse turns to this table only inside an ordinal of two or more words, after ORDINALS has
// missed.
const OrdinalMap& ORDINAL_UNITS() {
    static const OrdinalMap table = {
        {"primero", {1, 'm'}},  {"primera", {1, 'f'}},   {"primer", {1, 'r'}},
        {"segundo", {2, 'm'}},  {"segunda", {2, 'f'}},   {"tercero", {3, 'm'}},
        {"tercera", {3, 'f'}},  {"tercer", {3, 'r'}},    {"cuarto", {4, 'm'}},
        {"cuarta", {4, 'f'}},   {"quinto", {5, 'm'}},    {"quinta", {5, 'f'}},
        {"sexto", {6, 'm'}},    {"sexta", {6, 'f'}},     {"séptimo", {7, 'm'}},
        {"séptima", {7, 'f'}},  {"octavo", {8, 'm'}},    {"octava", {8, 'f'}},
        {"noveno", {9, 'm'}},   {"novena", {9, 'f'}},    {"undécimo", {11, 'm'}},
        {"undécima", {11, 'f'}},
    };
    return table;
}

// parse returns these as spelled when they are the whole text: "segundo" stays "segundo", yet in
// "décimo segundo" it adds 2 to make 12.
const std::vector<std::string_view>& PASSTHROUGH() {
    static const std::vector<std::string_view> list = {
        "primero", "primera", "primer",  "segundo", "segunda", "tercero", "tercera",
        "tercer",  "cuarto",  "cuarta",  "quinto",  "quinta",  "sexto",   "sexta",
        "séptimo", "séptima", "octavo",  "octava",  "noveno",  "novena"};
    return list;
}

std::string with_prefix(const std::optional<std::string>& prefix, std::string_view text) {
    if (!prefix) return std::string(text);
    return *prefix + " " + std::string(text);
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string t = detail::lowered(span);
    std::optional<std::string> prefix;
    std::string_view rest = t;
    // The prefix keeps its parentheses but is already lower-cased: "(A) décimo" gives "(a) 10.º".
    // Without a closing ")" the text is treated as having no prefix.
    if (const auto close = rest.find(')'); rest.starts_with("(") && close != std::string_view::npos) {
        prefix = std::string(rest.substr(0, close + 1));
        rest = textnorm::text::trim(rest.substr(close + 1));
    } else {
        const auto& list = PASSTHROUGH();
        if (std::find(list.begin(), list.end(), rest) != list.end()) return std::string(rest);
    }

    std::int64_t value = 0;
    char mark = 'm';
    // The whole text is tried first because the word-by-word route below refuses a single word.
    if (const auto it = ORDINALS().find(rest); it != ORDINALS().end()) {
        value = it->second.value;
        mark = it->second.mark;
    } else {
        const auto list = detail::words(rest);
        if (list.size() < 2) return std::nullopt;
        // Values add up and the last word sets the ending: "décimo tercer" gives 10 + 3 with mark
        // 'r', so "13.ᵉʳ". One unknown word, or a sum that overflows, rejects the whole span.
        for (const auto word : list) {
            auto it_word = ORDINALS().find(word);
            if (it_word == ORDINALS().end()) {
                it_word = ORDINAL_UNITS().find(word);
                if (it_word == ORDINAL_UNITS().end()) return std::nullopt;
            }
            if (__builtin_add_overflow(value, it_word->second.value, &value)) return std::nullopt;
            mark = it_word->second.mark;
        }
    }
    return with_prefix(prefix, std::to_string(value) + std::string(mark_text(mark)));
}

namespace {

bool is_es_ordinal_word(std::string_view token_lower) {
    return ORDINALS().contains(token_lower) || ORDINAL_UNITS().contains(token_lower);
}
bool is_es_closing_parenthesis(std::string_view token_lower) { return token_lower == ")"; }

}  // namespace

// A result equal to start means that no ordinal can begin there.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    limit = std::min(limit, sentence.token_count());
    if (start >= limit) return start;
    // "(...)" in front of the ordinal words is copied whatever it holds; the
    // first ")" closes it, and a parenthesis is always a token of its own.
    if (sentence.span(start, start + 1) == "(") {
        for (std::size_t close = start + 1; close < limit; ++close) {
            if (sentence.tokens_passing(close, close + 1, is_es_closing_parenthesis) == 0) continue;
            // An end of close + 1 means no ordinal word follows the parenthesis, and a prefix
            // alone makes no span.
            const std::size_t end = sentence.reach(close + 1, limit, TokenFilter{.all = is_es_ordinal_word});
            return end > close + 1 ? end : start;
        }
        return start;
    }
    return sentence.reach(start, limit, TokenFilter{.all = is_es_ordinal_word});
}

}  // namespace textnorm::itn::es::ordinal
