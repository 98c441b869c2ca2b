/*
 * Gives the German converters their common trimming, word splitting, number padding and the token
 * test that limits how far a span may grow. The converters lower-case a span once through lowered,
 * keep that string and cut it up with helpers that hand out views. number_phrase_reach bounds
 * spans by vocabulary alone; whether the words form a valid number is left to each converter's
 * parse.
 */
#include "de_text.h"

#include "textnorm/text_util.h"

namespace textnorm::itn::de::detail {

std::string lower_trim(std::string_view text) {
    return textnorm::text::to_lower(textnorm::text::trim(text));
}

// Returns an owned string, so views that callers take from it stay valid as long as they keep it.
std::string lowered(const SpanText& span) { return std::string(textnorm::text::trim(span.lower())); }

std::string_view trim(std::string_view text) { return textnorm::text::trim(text); }

// The words are views into `text`, which must outlive them; callers therefore name the string
// first and do not pass a temporary.
std::vector<std::string_view> words(std::string_view text) {
    return textnorm::text::split_white_space(text);
}

// `to` must not exceed the number of parts; an empty range gives an empty string.
std::string join(const std::vector<std::string_view>& parts, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += ' ';
        out += parts[i];
    }
    return out;
}


// 5 becomes "05", while 10 and negative values are written without padding.
std::string pad2(Int128 value) {
    std::string digits = to_decimal(value);
    if (value >= 0 && value < 10) digits.insert(digits.begin(), '0');
    return digits;
}

// For "zwei millionen" and "millionen" this gives "zwei"; it is empty when the text is nothing but
// the suffix, which callers have to expect.
std::string_view before_suffix(std::string_view text, std::string_view suffix) {
    return trim(text.substr(0, text.size() - suffix.size()));
}

bool number_phrase_token(std::string_view token_lower) {
    // Holds stems as well as full words so that inflected forms can be spelled: "siebte" is "sieb"
    // and "te", "achtel" is "ach" and "tel". A word newly taught to a converter that uses this
    // bound belongs here too, or its spans end before that word.
    static const WordPieces pieces({
        // number words and their parts (the cardinal reader's vocabulary)
        "null", "eins", "ein", "eine", "einer", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht",
        "neun", "zehn", "elf", "zwölf", "dreizehn", "vierzehn", "fünfzehn", "sechzehn", "siebzehn",
        "achtzehn", "neunzehn", "zwanzig", "dreißig", "dreissig", "vierzig", "fünfzig", "sechzig",
        "siebzig", "achtzig", "neunzig", "hundert", "tausend", "million", "millionen", "milliarde",
        "milliarden", "billion", "billionen", "billiarde", "billiarden", "trillion", "trillionen", "und",
        "minus", "-",
        // ordinal endings, their repaired stems and articles; decades
        "ster", "sten", "stem", "stes", "ste", "ter", "ten", "tem", "tes", "te", "er", "ers", "ach",
        "drit", "sieb", "dem", "der", "des", "die", "das", "den", "am", "im", "vom", "zum", "beim",
        // months
        "januar", "februar", "märz", "april", "mai", "juni", "juli", "august", "september", "oktober",
        "november", "dezember",
        // decimals and money
        "komma", "dollar", "dollars", "euro", "euros", "pfund", "cent", "cents", "pence", "penny",
        // units
        "kilowattstunden", "kilowattstunde", "mikrometer", "millimeter", "zentimeter", "kilometer",
        "millivolt", "milliliter", "kilogramm", "milligramm", "meter", "gramm", "tonnen", "tonne", "liter",
        "stunden", "stunde", "minuten", "minute", "sekunden", "sekunde", "hertz", "volt", "watt", "fuß",
        "fuss", "prozent", "quadrat", "kubik", "pro",
        // fractions
        "halb", "halbe", "halbes", "halber", "halben", "halbem", "tel", "tels", "stel", "stels",
        // clock times
        "uhr", "viertel", "vor", "nach", "nachts", "mittags", "morgens", "abends", "est", "pst", "cst",
        "mst", "cet", "gmt", "utc"});
    if (token_lower.size() == 1 && token_lower[0] >= 'a' && token_lower[0] <= 'z') return true;
    return pieces.spell(token_lower);
}

std::size_t number_phrase_reach(const SentenceText& sentence, std::size_t start, std::size_t limit,
                                TokenTest any) {
    // Both conditions go into one filter: `all` must hold for each token, `any` for at least one.
    return sentence.reach(start, limit, TokenFilter{.all = number_phrase_token, .any = any});
}

}  // namespace textnorm::itn::de::detail
