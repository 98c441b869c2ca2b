/*
 * Turns numbers into spoken ordinals, from a value or from a written form such as "21st". Both
 * ways end in cardinal_to_ordinal, which changes the last word of the cardinal reading and keeps
 * the words before it. A written form whose suffix does not suit its number is still read, as the
 * number followed by the suffix itself.
 */
#include "textnorm/tn/en/ordinal.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/en/strip_commas.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/word_table.h"

#include <iterator>

namespace textnorm::tn::en::ordinal {

namespace {

// Keyed by the last word of a cardinal. A word with no row here gets a plain "th", so "zero"
// becomes "zeroth".
constexpr WordRow kOrdinalWords[] = {
    {"one", "first"},           {"two", "second"},         {"three", "third"},
    {"four", "fourth"},         {"five", "fifth"},         {"six", "sixth"},
    {"seven", "seventh"},       {"eight", "eighth"},       {"nine", "ninth"},
    {"ten", "tenth"},           {"eleven", "eleventh"},    {"twelve", "twelfth"},
    {"thirteen", "thirteenth"}, {"fourteen", "fourteenth"}, {"fifteen", "fifteenth"},
    {"sixteen", "sixteenth"},   {"seventeen", "seventeenth"}, {"eighteen", "eighteenth"},
    {"nineteen", "nineteenth"}, {"twenty", "twentieth"},   {"thirty", "thirtieth"},
    {"forty", "fortieth"},      {"fifty", "fiftieth"},     {"sixty", "sixtieth"},
    {"seventy", "seventieth"},  {"eighty", "eightieth"},   {"ninety", "ninetieth"},
    {"hundred", "hundredth"},   {"thousand", "thousandth"}, {"million", "millionth"},
    {"billion", "billionth"},   {"trillion", "trillionth"},
};
static_assert(std::size(kOrdinalWords) == 32);

constexpr WordTable kOrdinalTable{kOrdinalWords};

bool is_suffix(std::string_view s) {
    return s == "st" || s == "nd" || s == "rd" || s == "th";
}

std::string_view expected_suffix(std::int64_t value) {
    // The teens go by their last two digits: 111 leaves 11 and takes "th", while 121 leaves 21,
    // then 1, and takes "st".
    const std::int64_t last_two = value % 100;
    if (last_two >= 11 && last_two <= 13) return "th";
    switch (value % 10) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

}  // namespace

std::string cardinal_to_ordinal(std::string_view words) {
    const auto pieces = text::split_white_space(words);
    if (pieces.empty()) return std::string(words);
    // Only the last word changes: "one hundred five" becomes "one hundred fifth".
    const auto last = lookup(kOrdinalTable, pieces.back());
    if (!last) return std::string(words) + "th";
    std::string out;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        out += pieces[i];
        out += ' ';
    }
    out += *last;
    return out;
}

std::string number_to_ordinal(std::int64_t n) {
    return cardinal_to_ordinal(number_to_words(n));
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view s = text::trim(span);
    // With fewer than two bytes, size() - 2 would wrap and substr would throw.
    if (s.size() < 2) return std::nullopt;
    const std::string_view suffix = s.substr(s.size() - 2);
    if (!is_suffix(suffix)) return std::nullopt;
    const std::string digits = strip_commas(s.substr(0, s.size() - 2));
    if (!all_ascii_digits(digits)) return std::nullopt;
    const auto value = parse_i64(digits);
    if (!value) return std::nullopt;
    if (suffix == expected_suffix(*value)) return number_to_ordinal(*value);
    // A suffix that does not fit is said after the number: "21th" reads 21 as a number, but
    // "101th" has its digits spelled one by one. The digits come from the text without commas, so
    // leading zeros are still spelled.
    const std::string said = *value >= 100 ? spell_digits(digits) : number_to_words(*value);
    return said + ' ' + std::string(suffix);
}

}  // namespace textnorm::tn::en::ordinal
