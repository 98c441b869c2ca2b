/*
 * Reads a word followed by a Roman numeral. A word from the keyword set gives a cardinal, and
 * another capitalised word is taken as a name and gives an ordinal, so "Louis XIV" becomes "Louis
 * fourteenth". The word itself is repeated as written.
 */
#include "textnorm/tn/en/roman_class.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/en/ordinal.h"
#include "textnorm/tn/en/roman.h"
#include "textnorm/word_table.h"

#include <array>

namespace textnorm::tn::en::roman {

namespace {

// True for empty text, so a caller that needs letters must check the length itself.
bool all_in(std::string_view s, char first, char last) {
    for (const char c : s) {
        if (c < first || c > last) return false;
    }
    return true;
}

bool is_capitalised_name(std::string_view s) {
    return s.size() >= 2 && s[0] >= 'A' && s[0] <= 'Z' && all_in(s.substr(1), 'a', 'z');
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view s = text::trim(span);
    const std::size_t space = s.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view keyword = s.substr(0, space);
    const std::string_view numeral = text::trim(s.substr(space + 1));

    // The keyword is matched in lower case. A numeral of mixed case, such as "Iv", fits neither
    // branch, leaves value empty and gives nothing.
    if (contains(WordSet{CARDINAL_KEYWORDS}, text::to_lower(keyword))) {
        std::optional<std::uint32_t> value;
        if (all_in(numeral, 'A', 'Z')) {
            value = roman_to_number(numeral);
        } else if (all_in(numeral, 'a', 'z')) {
            value = parse_enumerator(numeral);
        }
        if (!value) return std::nullopt;
        return std::string(keyword) + ' ' + number_to_words(static_cast<std::int64_t>(*value));
    }

    // After a name a single capital is refused, since it may be just a letter or an initial.
    if (!is_capitalised_name(keyword) || numeral.size() < 2 || !all_in(numeral, 'A', 'Z')) {
        return std::nullopt;
    }
    const auto value = roman_to_number(numeral);
    if (!value) return std::nullopt;
    return std::string(keyword) + ' ' + ordinal::number_to_ordinal(static_cast<std::int64_t>(*value));
}

}  // namespace textnorm::tn::en::roman
