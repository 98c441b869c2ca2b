#include "textnorm/tn/es/ordinal.h"

#include "textnorm/tn/es/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"

#include <array>
#include <utility>

namespace textnorm::tn::es::ordinal {

namespace {

struct OrdinalWords {
    std::string_view masculine;
    std::string_view feminine;
};

// Index = value - 1.
constexpr std::array<OrdinalWords, 20> kOrdinals{{
    {"primero", "primera"},
    {"segundo", "segunda"},
    {"tercero", "tercera"},
    {"cuarto", "cuarta"},
    {"quinto", "quinta"},
    {"sexto", "sexta"},
    {"séptimo", "séptima"},
    {"octavo", "octava"},
    {"noveno", "novena"},
    {"décimo", "décima"},
    {"undécimo", "undécima"},
    {"duodécimo", "duodécima"},
    {"decimotercero", "decimotercera"},
    {"decimocuarto", "decimocuarta"},
    {"decimoquinto", "decimoquinta"},
    {"decimosexto", "decimosexta"},
    {"decimoséptimo", "decimoséptima"},
    {"decimoctavo", "decimoctava"},
    {"decimonoveno", "decimonovena"},
    {"vigésimo", "vigésima"},
}};

struct Mark {
    bool feminine;
    std::size_t cut;
    bool bare = false;  // letters alone, no "." or indicator before them
};

// The ordinal mark at the end of the text, in the order the forms are tried.
std::optional<Mark> find_mark(std::string_view t) {
    // The ordinal indicators "º" and "ª", with or without the full stop before them.
    for (const auto& [mark, feminine] : {std::pair{".\u00BA", false}, std::pair{".\u00AA", true},
                                         std::pair{"\u00BA", false}, std::pair{"\u00AA", true}}) {
        const std::string_view m = mark;
        if (t.size() > m.size() && t.ends_with(m)) return Mark{feminine, m.size()};
    }
    if (t.ends_with(".a")) return Mark{true, 2};
    if (t.size() > 2) {
        if (t.ends_with(".as")) return Mark{true, 3};
        if (t.ends_with(".o")) return Mark{false, 2};
        if (t.ends_with(".os") || t.ends_with(".er")) return Mark{false, 3};
    }
    if (t.size() == 2 && t.ends_with(".o")) return Mark{false, 2};
    if (t.ends_with("er") || t.ends_with("os")) return Mark{false, 2, true};
    if (t.ends_with("as")) return Mark{true, 2, true};
    if (t.ends_with('a')) return Mark{true, 1, true};
    if (t.ends_with('o')) return Mark{false, 1, true};
    return std::nullopt;
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (t.size() < 2) return std::nullopt;
    const auto mark = find_mark(t);
    if (!mark) return std::nullopt;
    const std::string_view digits = t.substr(0, t.size() - mark->cut);
    if (!all_ascii_digits(digits)) return std::nullopt;
    const auto value = parse_i64(digits);
    if (!value || *value < 1) return std::nullopt;
    if (*value <= 20) {
        const OrdinalWords& words = kOrdinals[static_cast<std::size_t>(*value - 1)];
        return std::string(mark->feminine ? words.feminine : words.masculine);
    }
    // From a thousand on letters alone are no mark ("52115a"): they are kept
    // for the number-and-letters reading.
    if (mark->bare && *value >= 1000) return std::nullopt;
    return number_to_words(*value);
}

}  // namespace textnorm::tn::es::ordinal
