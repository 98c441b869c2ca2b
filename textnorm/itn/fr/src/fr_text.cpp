/*
 * Supplies the string and number helpers that the French converters share, and the token test that
 * bounds how far their spans extend. The grouping and padding helpers work on digits already
 * written out, while to_int64 narrows a wide value beforehand. number_phrase_reach pairs the
 * shared vocabulary, which all tokens of a span must pass, with a caller's own test, which one
 * token must pass.
 */
#include "fr_text.h"

#include "textnorm/text_util.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace textnorm::itn::fr::detail {

std::string trim_lower(std::string_view s) {
    return text::to_lower(text::trim(s));
}

std::string lowered(const SpanText& span) { return std::string(text::trim(span.lower())); }

// The searched text must not be empty: find would return the same position again and the loop
// would not end. Text put in as a replacement is not searched again.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}


std::string group_thousands(std::string_view digits) {
    if (digits.size() < 4) return std::string(digits);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    const std::size_t head = digits.size() % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // "1234567" has head = 1, so spaces go in at i = 1 and i = 4, giving "1 234 567". Adding 3
        // before taking head off keeps the unsigned sum from wrapping when i is less than head.
        if (i != 0 && (i + 3 - head) % 3 == 0) out.push_back(' ');
        out.push_back(digits[i]);
    }
    return out;
}

std::optional<std::int64_t> to_int64(Int128 value) {
    // The range is tested while the value is still 128 bits wide; after the cast the lost high
    // bits could no longer be noticed.
    if (value > std::numeric_limits<std::int64_t>::max() ||
        value < std::numeric_limits<std::int64_t>::min()) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

std::string pad2(std::string_view digits) {
    // The early return also keeps 2 - size from wrapping. An empty text becomes "00".
    if (digits.size() >= 2) return std::string(digits);
    return std::string(2 - digits.size(), '0') + std::string(digits);
}

namespace {

// A token these pieces cannot spell ends the reach of the number converters, so a new unit,
// currency or denominator needs its pieces here as well as in its own table.
WordPieces fr_number_phrase_pieces() {
    std::vector<std::string_view> pieces = {
        // joining words, signs and hyphens
        "et", "vingt", "vingts", "moins", "zero", "zéro", "-", "un", "une", "virgule", "de", "d", "'", "d\u2019",
        "du", "l", "le", "double", "triple",
        // ordinal stems and endings, centuries, denominators
        "quatr", "cinqu", "neuv", "dix", "onz", "douz", "treiz", "quatorz", "quinz", "seiz", "trent", "quarant",
        "cinquant", "soixant", "sept", "huit", "cent", "mill", "million", "milliard", "premiers", "premier",
        "premières", "première", "seconds", "second", "secondes", "seconde", "ièmes", "ième", "siècle", "demi",
        "demis", "tiers", "quart", "quarts",
        // months
        "janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre",
        "novembre", "décembre",
        // money
        "euros", "euro", "dollars", "dollar", "livres", "livre", "francs", "franc", "suisses", "suisse", "wons",
        "won", "yens", "yen", "centimes", "centime", "pence",
        // units, rates and speeds
        "par", "kilomètres", "kilomètre", "mètres", "mètre", "centimètres", "centimètre", "millimètres",
        "millimètre", "micromètres", "micromètre", "kilogrammes", "kilogramme", "grammes", "gramme", "tonnes",
        "tonne", "litres", "litre", "millilitres", "millilitre", "heures", "heure", "minutes", "minute",
        "secondes", "seconde", "degrés", "degré", "celsius", "gigaoctets", "gigaoctet", "mégaoctets",
        "mégaoctet", "kilooctets", "kilooctet", "kilowatts", "kilowatt", "watts", "watt", "pour", "pourcent",
        "carrés", "carré", "cubes", "cube",
        // clock times
        "midi", "minuit", "matin", "soir", "après-midi", "demie", "trois", "quarts"};
    // The number words come from the cardinal reader's own tables, so a word added there is
    // accepted here too.
    for (const auto* table : {&cardinal::ONES(), &cardinal::TENS(), &cardinal::SCALES()}) {
        for (const auto& [word, value] : *table) pieces.push_back(word);
    }
    return WordPieces(pieces);
}

}  // namespace

bool number_phrase_token(std::string_view token_lower) {
    // Built on the first call and shared by later ones; the language makes this initialization
    // thread-safe.
    static const WordPieces pieces = fr_number_phrase_pieces();
    return pieces.spell(token_lower);
}

std::size_t number_phrase_reach(const SentenceText& sentence, std::size_t start, std::size_t limit,
                                TokenTest any) {
    return sentence.reach(start, limit, TokenFilter{.all = number_phrase_token, .any = any});
}

}  // namespace textnorm::itn::fr::detail
