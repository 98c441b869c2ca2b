/*
 * Turns a written fraction into English words, or returns nothing when the text does not read as
 * one. parse is the entry: text without a "/" goes to vulgar, which swaps a single fraction
 * character for its "n/d" spelling, and other text is split into an optional whole number and a
 * "n/d" part. Both routes end in simple_fraction, which words the numerator and denominator. A
 * failed number read at any step gives up the whole text, so no partial phrase comes back.
 */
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
    // The ending is compared in lower case, but the text must be plain digits before it. Anything
    // else comes back unchanged, so the caller's number read decides on it.
    if (text.size() < 2) return text;
    const std::string ending = text::ascii_lower(text.substr(text.size() - 2));
    if (ending != "st" && ending != "nd" && ending != "rd" && ending != "th") return text;
    const std::string_view digits = text.substr(0, text.size() - 2);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return text;
    return digits;
}

// Makes one pass from left to right and does not look again at text it has put in. from must not
// be empty: an empty match would never move start forward and the loop would not end.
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

// The vulgar fraction characters and, at the same place, the fractions they stand for.
constexpr std::array<std::string_view, 18> kVulgarCharacters{
    "\u00BC", "\u00BD", "\u00BE", "\u2150", "\u2151", "\u2152", "\u2153", "\u2154", "\u2155",
    "\u2156", "\u2157", "\u2158", "\u2159", "\u215A", "\u215B", "\u215C", "\u215D", "\u215E",
};
constexpr std::array<std::string_view, 18> kVulgarWritten{
    "1/4", "1/2", "3/4", "1/7", "1/9", "1/10", "1/3", "2/3", "1/5",
    "2/5", "3/5", "4/5", "1/6", "5/6", "1/8", "3/8", "5/8", "7/8",
};

// "½" alone, "1½" or "1 ½" after a whole number.
std::optional<std::string> vulgar(std::string_view s) {
    for (std::size_t i = 0; i < kVulgarCharacters.size(); ++i) {
        const std::string_view character = kVulgarCharacters[i];
        if (!s.ends_with(character)) continue;
        // The characters take two or three bytes in UTF-8, so the cut uses the matched entry's own
        // size. The trim then lets "1 ½" and "1½" leave the same "1".
        const std::string_view whole = text::trim(s.substr(0, s.size() - character.size()));
        if (whole.empty()) return simple_fraction(kVulgarWritten[i], false);
        // A signed whole number is refused, so "-1½" gives nothing.
        if (whole.front() == '-' || whole.front() == '+') return std::nullopt;
        const auto value = parse_i64(whole);
        if (!value) return std::nullopt;
        // The mixed flag makes "1½" come out as "one and a half", while "½" alone is "one half".
        const auto part = simple_fraction(kVulgarWritten[i], true);
        if (!part) return std::nullopt;
        return number_to_words(*value) + " and " + *part;
    }
    return std::nullopt;
}

}  // namespace

const std::span<const std::string_view> VULGAR_FRACTIONS{kVulgarCharacters};

// mixed says that a whole number is spoken before this part. It changes just the wording of 1/2.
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
        // Row 0 holds denominator 2, hence the shift: "2/3" picks row 1 and its plural, giving
        // "two thirds".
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
    if (s.find('/') == std::string_view::npos) return vulgar(s);
    // Closing the gap around the slash turns "1 3 / 4" into "1 3/4". A space that is left can then
    // be taken as the border between whole number and fraction, here read as "one and three
    // quarters".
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
