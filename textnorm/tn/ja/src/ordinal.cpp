/*
 * Reads ordinals written with a leading 第 or an English suffix as "dai" plus number words. parse
 * tries the prefix forms first, a list of places before a single number, and then the suffixes.
 */
#include "textnorm/tn/ja/ordinal.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/ja/number_words.h"

#include <array>

namespace textnorm::tn::ja::ordinal {

namespace {

constexpr std::string_view kPrefix = "\u7B2C";  // 第
constexpr std::array<std::string_view, 4> kSuffixes{"st", "nd", "rd", "th"};

// "dai" and the words of a value of at least 1 written in ASCII digits only.
std::optional<std::string> say(std::string_view digits) {
    if (!all_ascii_digits(digits)) return std::nullopt;
    const auto value = parse_i64(digits);
    // There is no place zero, so "0th" gives nothing.
    if (!value || *value < 1) return std::nullopt;
    return "dai " + number_to_words(*value);
}

// "1,2" after 第: places one and two, never twelve.
std::optional<std::string> listed_places(std::string_view digits) {
    const auto places = tn::listed_places(digits);
    if (!places) return std::nullopt;
    std::string out = "dai";
    // The first place follows "dai" after a space, later ones after a comma: 1 and 2 become "dai
    // ichi, ni".
    for (std::size_t i = 0; i < places->size(); ++i) out += (i == 0 ? " " : ", ") + number_to_words((*places)[i]);
    return out;
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (t.starts_with(kPrefix) && t.size() > kPrefix.size()) {
        if (auto places = listed_places(t.substr(kPrefix.size()))) return places;
        if (auto spoken = say(t.substr(kPrefix.size()))) return spoken;
    }
    // Leaves at least one character in front of the two-letter suffix.
    if (t.size() > 2) {
        for (const std::string_view suffix : kSuffixes) {
            // The suffix need not suit the number: "1th" is "dai ichi".
            if (t.ends_with(suffix)) return say(t.substr(0, t.size() - suffix.size()));
        }
    }
    return std::nullopt;
}

}  // namespace textnorm::tn::ja::ordinal
