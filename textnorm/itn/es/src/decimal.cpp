/*
 * Rewrites spoken Spanish decimals and numbers with a scale word, keeping the scale word as
 * spoken. parse takes off the sign and tries the forms in turn: digits around "coma", digits
 * around "punto", a leading "punto", and last a whole number before a scale word. The whole part
 * is summed by the cardinal converter, while fraction_digits strings the fraction together group
 * by group, so that leading zeros survive. A form that does not fit mostly hands on to the next
 * one.
 */
#include "textnorm/itn/es/decimal.h"

#include "span_text.h"

#include "textnorm/itn/es/cardinal.h"
#include "textnorm/text_util.h"

#include <array>
#include <vector>

namespace textnorm::itn::es::decimal {

namespace {

// Scale words written back as spoken, in the order of the longer-number step.
constexpr std::array<std::string_view, 10> kScaleWords = {
    "millón", "millones", "millardo", "millardos", "billón",
    "billones", "trillón", "trillones", "cuatrillón", "cuatrillones"};

// The order in which a trailing scale word is split off after a separator.
constexpr std::array<std::string_view, 10> kSuffixOrder = {
    "millón", "billón", "millones", "millardo", "millardos",
    "billones", "trillón", "trillones", "cuatrillón", "cuatrillones"};

bool is_scale_word(std::string_view word) {
    for (const auto scale : kScaleWords) {
        if (scale == word) return true;
    }
    return false;
}

// Empty text gives nothing, so a separator needs a number in front of it.
std::optional<cardinal::Int128> integer_part(std::string_view text) {
    const std::string_view trimmed = textnorm::text::trim(text);
    if (trimmed == "cero") return cardinal::Int128{0};
    return cardinal::words_to_number(trimmed);
}

// "{int}{sep}{digits}" with " {scale}" when a scale word follows the digits.
std::optional<std::string> separated(std::string_view text, std::string_view spoken,
                                     std::string_view written) {
    const auto parts = detail::split_first(text, spoken);
    if (!parts) return std::nullopt;
    const auto whole = integer_part(parts->before);
    if (!whole) return std::nullopt;
    // The scale word must come off first, because fraction_digits refuses it. "dos punto cinco
    // millones" gives whole 2, digits "5" and scale "millones", written "2.5 millones". If nothing
    // but the scale word follows the separator, the digits are empty and the form is declined.
    const ScaleSplit tail = split_scale_suffix(parts->after);
    const auto digits = fraction_digits(textnorm::text::trim(tail.text));
    if (!digits) return std::nullopt;
    std::string out = detail::to_decimal(*whole);
    out += written;
    out += *digits;
    if (tail.scale) {
        out += ' ';
        out += *tail.scale;
    }
    return out;
}

}  // namespace

const std::unordered_map<std::string_view, std::uint64_t>& TENS_MAP() {
    // Copies the cardinal table on first use, so the tens are listed in one place; the keys still
    // view the same literals.
    static const std::unordered_map<std::string_view, std::uint64_t> table(
        cardinal::TENS().begin(), cardinal::TENS().end());
    return table;
}

std::optional<std::uint64_t> digit_word_value(std::string_view word) {
    const auto digit = cardinal::word_to_digit(word);
    // Zero is refused because this reads the unit after "y", where "treinta y cero" is no number.
    // A spoken zero digit comes through ones_word_value instead.
    if (!digit || *digit == 0) return std::nullopt;
    return *digit;
}

std::optional<std::uint64_t> ones_word_value(std::string_view word) {
    if (word == "veintiuna") return std::nullopt;
    const auto it = cardinal::ONES().find(word);
    if (it == cardinal::ONES().end()) return std::nullopt;
    return it->second;
}

std::optional<std::uint64_t> tens_value(std::string_view word) {
    const auto it = TENS_MAP().find(word);
    if (it == TENS_MAP().end()) return std::nullopt;
    return it->second;
}

// Reads the words as groups below one thousand and appends each group's digits instead of adding
// the groups up. "cero cinco" gives "05", "uno cuatro uno" gives "141" and "doscientos cuarenta y
// cinco" gives "245". A word that starts no group, such as "mil" or a stray "y", declines the
// whole text.
std::optional<std::string> fraction_digits(std::string_view text) {
    const std::vector<std::string_view> list = detail::words(text);
    const auto word_at = [&](std::size_t i) -> std::string_view {
        // Past the end this yields an empty word, which matches no table, so the lookahead below
        // needs no bounds checks.
        return i < list.size() ? list[i] : std::string_view{};
    };
    // "y" and a digit word at i and i + 1: the digit.
    const auto and_digit = [&](std::size_t i) -> std::optional<std::uint64_t> {
        if (word_at(i) != "y") return std::nullopt;
        return digit_word_value(word_at(i + 1));
    };

    std::string out;
    std::size_t i = 0;
    while (i < list.size()) {
        std::uint64_t group = 0;
        const std::string_view word = list[i];
        if (const auto hundred = cardinal::HUNDREDS().find(word); hundred != cardinal::HUNDREDS().end()) {
            group = hundred->second;
            // `i` moves by exactly the words used: hundred, tens, "y" and digit are four, hundred
            // and tens two. A wrong step would repeat or drop a digit group.
            if (const auto tens = tens_value(word_at(i + 1))) {
                group += *tens;
                if (const auto unit = and_digit(i + 2)) {
                    group += *unit;
                    i += 4;
                } else {
                    i += 2;
                }
            } else if (const auto ones = ones_word_value(word_at(i + 1)); ones && *ones >= 1) {
                group += *ones;
                i += 2;
            } else if (const auto unit = and_digit(i + 1)) {
                group += *unit;
                i += 3;
            } else {
                i += 1;
            }
        } else if (const auto tens = tens_value(word)) {
            group = *tens;
            if (const auto unit = and_digit(i + 1)) {
                group += *unit;
                i += 3;
            } else {
                i += 1;
            }
        } else if (const auto ones = ones_word_value(word)) {
            group = *ones;
            i += 1;
        } else {
            return std::nullopt;
        }
        out += std::to_string(group);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// Without a scale word at the end the whole trimmed text comes back with no scale, so callers can
// use the text part either way.
ScaleSplit split_scale_suffix(std::string_view text) {
    const std::string_view trimmed = textnorm::text::trim(text);
    for (const auto scale : kSuffixOrder) {
        if (const auto before = detail::strip_suffix(trimmed, scale)) {
            return ScaleSplit{textnorm::text::trim(*before), scale};
        }
    }
    return ScaleSplit{trimmed, std::nullopt};
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string lowered = detail::lowered(span);
    std::string_view t = lowered;
    std::string sign;
    // Taken off before the forms are tried, so each can carry it: "menos dos coma cinco" gives
    // "-2,5".
    if (t.starts_with("menos ")) {
        sign = "-";
        t.remove_prefix(6);
    }

    if (auto form = separated(t, " coma ", ",")) return sign + *form;
    if (auto form = separated(t, " punto ", ".")) return sign + *form;

    // The separated form needs a space before "punto" and a whole part, so a text that starts with
    // it is read here: "punto cinco" gives ".5", with no zero added.
    if (t.starts_with("punto ")) {
        if (const auto digits = fraction_digits(textnorm::text::trim(t.substr(6)))) {
            return sign + "." + *digits;
        }
    }

    const std::vector<std::string_view> list = detail::words(t);
    // One word and a scale word: "cinco millones" gives "5 millones", and "mil millones" gives
    // "1000 millones", not the written-out value.
    if (list.size() == 2 && is_scale_word(list[1])) {
        if (const auto value = integer_part(list[0])) {
            return sign + detail::to_decimal(*value) + " " + std::string(list[1]);
        }
    }

    for (const auto scale : kScaleWords) {
        const auto before = detail::strip_suffix(t, scale);
        if (!before) continue;
        const std::string_view number = textnorm::text::trim(*before);
        // A single word before the scale word was already tried above, so only longer numbers go
        // on: "treinta y cinco millones" gives "35 millones".
        if (number.empty() || number.find(' ') == std::string_view::npos) continue;
        const auto value = cardinal::words_to_number(number);
        if (!value) return std::nullopt;
        return sign + detail::to_decimal(*value) + " " + std::string(scale);
    }
    // A number that continues after its scale word ends up here: "dos millones trescientos mil"
    // has no scale word from the list at its end.
    return std::nullopt;
}

namespace {

// Every reading holds "coma" or "punto", or has a scale word.
bool holds_es_decimal_word(std::string_view token_lower) {
    // Built once, on the first call, even when several threads arrive together.
    static const PhraseWords words({"coma", "punto", "millón", "millones", "millardo", "billón", "billones",
                                    "trillón", "trillones"});
    return words.held_by(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_es_decimal_word);
}

}  // namespace textnorm::itn::es::decimal
