/*
 * Gives the Spanish converters their common string handling and a shared test for how far a number
 * phrase can run. The splitting helpers return views into the caller's text, which must outlive
 * them, while the joining and lower-casing helpers return strings of their own. The reach test
 * gathers its vocabulary once from the cardinal, ordinal, money and measure tables plus a fixed
 * list.
 */
#include "span_text.h"

#include "textnorm/itn/es/measure.h"
#include "textnorm/itn/es/money.h"
#include "textnorm/itn/es/ordinal.h"
#include "textnorm/text_util.h"

#include <algorithm>

namespace textnorm::itn::es::detail {

std::string lower_trim(std::string_view text) {
    const std::string lower = textnorm::text::to_lower(text);
    // The trimmed view points into the local string, so it has to be copied before that string
    // goes away.
    return std::string(textnorm::text::trim(lower));
}

std::string lowered(const SpanText& span) { return std::string(textnorm::text::trim(span.lower())); }

std::vector<std::string_view> words(std::string_view text) {
    return textnorm::text::split_white_space(text);
}

// An end past the list is cut to its size, and an empty range gives an empty string.
std::string join(const std::vector<std::string_view>& list, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < list.size(); ++i) {
        if (i > from) out += ' ';
        out += list[i];
    }
    return out;
}


// 5 gives "05" and 123 stays "123"; a negative value is written without padding.
std::string two_digits(cardinal::Int128 value) {
    std::string digits = to_decimal(value);
    if (value >= 0 && digits.size() < 2) digits.insert(digits.begin(), '0');
    return digits;
}

// The needle itself lands in neither half: "ocho y veinte" split at " y " gives "ocho" and
// "veinte".
std::optional<Split> split_first(std::string_view text, std::string_view needle) {
    const auto pos = text.find(needle);
    if (pos == std::string_view::npos) return std::nullopt;
    return Split{text.substr(0, pos), text.substr(pos + needle.size())};
}

std::optional<Split> split_last(std::string_view text, std::string_view needle) {
    const auto pos = text.rfind(needle);
    if (pos == std::string_view::npos) return std::nullopt;
    return Split{text.substr(0, pos), text.substr(pos + needle.size())};
}

std::optional<std::string_view> strip_suffix(std::string_view text, std::string_view suffix) {
    if (!text.ends_with(suffix)) return std::nullopt;
    return text.substr(0, text.size() - suffix.size());
}

namespace {

// Words that a converter matches in its own code, such as "para" or "eme" in the clock reader,
// must be listed here by hand, or number_phrase_reach stops in front of them. Words from the
// tables below come in by themselves. Some words, "primero" among them, are added twice.
WordPieces es_number_phrase_pieces() {
    std::vector<std::string_view> pieces = {
        // joining words, signs and separators
        "y", "menos", "más", "entre", ",", "con", "de", "punto", "coma", "es", "igual", "a", "el", "la",
        "las", "para", "triple", "extensión",
        // halves, clock words and zones
        "medio", "media", "medios", "medias", "cuarto", "u", "t", "c", "eme", "pe", "tarde", "mañana",
        // dates
        "siglo", "antes", "cristo", "primer", "primero", "enero", "febrero", "marzo", "abril", "mayo",
        "junio", "julio", "agosto", "septiembre", "octubre", "noviembre", "diciembre", "lunes", "martes",
        "miércoles", "jueves", "viernes", "sábado", "domingo",
        // denominators and the stems and endings of those built on "-avo"
        "tercio", "tercios", "cuarta", "cuartos", "cuartas", "quinto", "quinta", "quintos", "quintas",
        "sexto", "sextos", "séptimo", "séptimos", "octavo", "octavos", "noveno", "novenos", "décimo",
        "décimos", "vigésimo", "vigésimos", "avo", "avos", "ava", "avas", "dieciseis", "treint", "cuarent",
        "cincuent", "cuarentiun", "treintaiun", "treintaun", "cientoun"};
    for (const auto* table : {&cardinal::ONES(), &cardinal::TENS(), &cardinal::HUNDREDS()}) {
        for (const auto& [word, value] : *table) pieces.push_back(word);
    }
    for (const auto& [word, value] : cardinal::SCALES()) pieces.push_back(word);
    for (const auto* table : {&ordinal::ORDINALS(), &ordinal::ORDINAL_UNITS()}) {
        for (const auto& [word, value] : *table) pieces.push_back(word);
    }
    // Currency and unit phrases, word by word.
    const auto add_words = [&pieces](std::string_view phrase) {
        // Phrases are broken up because the test sees one token at a time, never a currency or
        // unit name of several words.
        for (const auto word : words(phrase)) pieces.push_back(word);
    };
    for (const auto& currency : money::CURRENCIES()) {
        for (const auto phrase : currency.words) add_words(phrase);
        for (const auto phrase : currency.cents) add_words(phrase);
    }
    for (const auto& unit : measure::UNITS()) {
        for (const auto phrase : unit.words) add_words(phrase);
    }
    return WordPieces(pieces);
}

}  // namespace

bool number_phrase_token(std::string_view token_lower) {
    // Built on the first call and kept, so later tokens don't pay for gathering the tables again.
    static const WordPieces pieces = es_number_phrase_pieces();
    return pieces.spell(token_lower);
}

std::size_t number_phrase_reach(const SentenceText& sentence, std::size_t start, std::size_t limit,
                                TokenTest any) {
    return sentence.reach(start, limit, TokenFilter{.all = number_phrase_token, .any = any});
}

}  // namespace textnorm::itn::es::detail
