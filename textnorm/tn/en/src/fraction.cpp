#include "textnorm/tn/en/fraction.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/en/ordinal.h"
#include "textnorm/tn/integer_text.h"

#include <array>

namespace textnorm::tn::en::fraction {

namespace {

struct FractionWord {
    std::string_view singular;
    std::string_view plural;
};

// Denominators 2, 3 and 4.
constexpr std::array<FractionWord, 3> kSmallDenominators{{
    {"half", "halves"},
    {"third", "thirds"},
    {"quarter", "quarters"},
}};

// "4th", "4TH": the digits without their ordinal ending.
std::string_view drop_ordinal_ending(std::string_view text) {
    if (text.size() < 2) return text;
    const std::string ending = text::ascii_lower(text.substr(text.size() - 2));
    if (ending != "st" && ending != "nd" && ending != "rd" && ending != "th") return text;
    const std::string_view digits = text.substr(0, text.size() - 2);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return text;
    return digits;
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t hit = s.find(from, start);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(start, hit - start));
        out.append(to);
        start = hit + from.size();
    }
    out.append(s.substr(start));
    return out;
}

}  // namespace

std::optional<std::string> simple_fraction(std::string_view text, bool mixed) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto numerator = parse_i64(text::trim(text.substr(0, slash)));
    if (!numerator) return std::nullopt;
    const auto denominator = parse_i64(drop_ordinal_ending(text::trim(text.substr(slash + 1))));
    if (!denominator) return std::nullopt;

    if (*denominator == 1) return number_to_words(*numerator) + " over one";
    if (*numerator == 1 && *denominator == 2 && mixed) return std::string("a half");
    std::string word;
    if (*denominator >= 2 && *denominator <= 4) {
        const FractionWord& row = kSmallDenominators[static_cast<std::size_t>(*denominator - 2)];
        word = *numerator == 1 ? row.singular : row.plural;
    } else {
        word = ordinal::number_to_ordinal(*denominator);
        if (*numerator != 1) word += 's';
    }
    return number_to_words(*numerator) + ' ' + word;
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view s = text::trim(span);
    if (s.find('/') == std::string_view::npos) return std::nullopt;
    const std::string joined = replace_all(replace_all(s, " /", "/"), "/ ", "/");
    const std::size_t space = joined.find(' ');
    if (space == std::string::npos) return simple_fraction(joined, false);
    const auto whole = parse_i64(text::trim(std::string_view(joined).substr(0, space)));
    if (!whole) return std::nullopt;
    const auto part = simple_fraction(text::trim(std::string_view(joined).substr(space + 1)), true);
    if (!part) return std::nullopt;
    return number_to_words(*whole) + " and " + *part;
}

}  // namespace textnorm::tn::en::fraction
