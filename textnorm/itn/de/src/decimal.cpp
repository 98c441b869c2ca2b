/*
 * Writes spoken German decimals with a comma and shortens large round numbers to digits plus their
 * scale word, as in "2 millionen". A text holding "komma" is handled by with_comma alone; any
 * other must end in a scale word with a number before it. The cardinal reader supplies the whole
 * part and the digit-word helper the places after the comma.
 */
#include "textnorm/itn/de/decimal.h"

#include "de_text.h"
#include "digit_words.h"
#include "textnorm/itn/de/cardinal.h"

#include <array>

namespace textnorm::itn::de::decimal {

namespace {

constexpr std::array<std::string_view, 11> kFractionScales = {
    "millionen", "million", "milliarden", "milliarde", "billionen", "billion",
    "billiarden", "billiarde", "trillionen", "trillion", "tausend"};

// Shorter than the list above: without a comma, "tausend" is not split off here, so "zwei tausend"
// is no decimal.
constexpr std::array<std::string_view, 6> kWholeScales = {
    "millionen", "million", "milliarden", "milliarde", "billionen", "billion"};

std::optional<std::string> with_comma(std::string_view t) {
    std::string_view sign;
    if (t.size() >= 6 && t.starts_with("minus ")) {
        sign = "-";
        t.remove_prefix(6);
    }
    const std::size_t comma = t.find("komma");
    // Exactly one "komma" is accepted; a second one makes the text unreadable as a single number.
    if (comma == std::string_view::npos || t.find("komma", comma + 5) != std::string_view::npos) {
        return std::nullopt;
    }

    const std::string_view whole = detail::trim(t.substr(0, comma));
    std::string integer = "0";
    // A missing whole part counts as zero, so "komma fünf" gives "0,5". "null" is tested here
    // because words_to_number returns nothing for it.
    if (!whole.empty() && whole != "null") {
        const auto value = cardinal::words_to_number(whole);
        if (!value) return std::nullopt;
        integer = detail::to_decimal(*value);
    }

    std::string_view part = detail::trim(t.substr(comma + 5));
    std::string_view scale;
    // The scale is cut off before the digits are read and put back as a word: "drei komma fünf
    // millionen" becomes "3,5 millionen".
    for (const auto word : kFractionScales) {
        if (part.ends_with(word)) {
            scale = word;
            part = detail::before_suffix(part, word);
            break;
        }
    }
    const auto digits = detail::digits_of_words(part, detail::kDecimalDigits);
    if (!digits) return std::nullopt;

    std::string written = std::string(sign) + integer + "," + *digits;
    if (!scale.empty()) written += " " + std::string(scale);
    return written;
}

}  // namespace

std::optional<std::string> parse(const SpanText& span) {
    const std::string t = detail::lowered(span);
    if (t.find("komma") != std::string::npos) return with_comma(t);

    for (const auto scale : kWholeScales) {
        if (!std::string_view(t).ends_with(scale)) continue;
        const std::string_view number = detail::before_suffix(t, scale);
        if (number.empty()) continue;
        // No sign is removed on this path, so "minus zwei millionen" is declined; only with_comma
        // reads "minus".
        const auto value = cardinal::words_to_number(number);
        if (!value) return std::nullopt;
        return detail::to_decimal(*value) + " " + std::string(scale);
    }
    return std::nullopt;
}

namespace {

// Every reading holds "komma" or ends with a scale word.
bool holds_de_decimal_word(std::string_view token_lower) {
    // "tausend", "billiarde" and "trillion" need no entry, since they are read only together with
    // "komma".
    static const PhraseWords words({"komma", "million", "milliarde", "billion"});
    return words.held_by(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_de_decimal_word);
}

}  // namespace textnorm::itn::de::decimal
