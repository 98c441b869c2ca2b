/*
 * Reads ordinals written with a leading 第 or with an English suffix, and answers "di" plus the
 * number words. The prefix form tries a list of places first and then a single number; the suffix
 * form takes a single number.
 */
#include "textnorm/tn/zh/ordinal.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/zh/number_words.h"

#include <array>

namespace textnorm::tn::zh::ordinal {

namespace {

constexpr std::string_view kOrdinalPrefix = "\xe7\xac\xac";  // 第

std::optional<std::string> ordinal_of(std::string_view digits) {
    if (!all_ascii_digits(digits)) return std::nullopt;
    const auto value = parse_i64(digits);
    // Catches a number that does not parse as well as zero, so "0th" and "第0" are refused.
    if (!value || *value < 1) return std::nullopt;
    return "di " + number_to_words(*value);
}

// "1,2" after 第: places one and two, never twelve.
std::optional<std::string> listed_places(std::string_view digits) {
    const auto places = tn::listed_places(digits);
    if (!places) return std::nullopt;
    std::string out = "di";
    for (std::size_t i = 0; i < places->size(); ++i) out += (i == 0 ? " " : ", ") + number_to_words((*places)[i]);
    return out;
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    // Sizes are in bytes: 第 alone takes three, and so does the shortest suffix form, such as
    // "3th".
    if (t.size() < 3) return std::nullopt;
    if (t.starts_with(kOrdinalPrefix)) {
        const std::string_view digits = text::trim(t.substr(kOrdinalPrefix.size()));
        if (auto places = listed_places(digits)) return places;
        // A span with the prefix ends here, so "第3rd" fails on its letters instead of reaching the
        // suffix loop.
        return ordinal_of(digits);
    }
    for (const std::string_view suffix : std::array<std::string_view, 4>{"st", "nd", "rd", "th"}) {
        // The suffix is not checked against the digit: "3th" reads "di san" just like "3rd".
        if (t.ends_with(suffix)) return ordinal_of(t.substr(0, t.size() - suffix.size()));
    }
    return std::nullopt;
}

}  // namespace textnorm::tn::zh::ordinal
