#include "textnorm/itn/en/decimal.h"

#include "textnorm/itn/en/cardinal.h"
#include "textnorm/text_util.h"

namespace textnorm::itn::en::decimal {

namespace {

constexpr std::string_view scale_words[] = {"trillion", "billion", "million", "thousand"};

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool is_decimal_token(std::string_view token) {
    return cardinal::pieces_pass(token, is_number_word) || token == "version";
}

constexpr TokenFilter kFilter{.all = is_decimal_token};

// "three point five point seventeen": a version, each part a number of up
// to three digits; `fewest` parts to four. A build's part of four or five
// digits ("ten point zero point nineteen thousand forty five") after a first
// part below a hundred, in three or four parts, as the written side reads one.
std::optional<std::string> version(std::string_view words, std::size_t fewest) {
    static constexpr std::string_view kPoint = " point ";
    std::string out;
    std::size_t parts = 0;
    std::int64_t first = 0;
    bool long_part = false;
    for (std::size_t start = 0;;) {
        const std::size_t cut = words.find(kPoint, start);
        const std::string_view part = words.substr(start, cut == std::string_view::npos ? cut : cut - start);
        const auto value = cardinal::words_to_number(part);
        if (!value || *value < 0 || *value > 99999) return std::nullopt;
        if (parts == 0) first = *value;
        long_part |= *value > 999;
        if (parts++ > 0) out += '.';
        out += to_decimal(*value);
        if (cut == std::string_view::npos) break;
        start = cut + kPoint.size();
    }
    if (parts < fewest || parts > 4) return std::nullopt;
    if (long_part && (first > 99 || parts < 3)) return std::nullopt;
    return out;
}

}  // namespace

bool is_number_word(std::string_view word) {
    if (word == "point" || cardinal::is_number_word(word)) return true;
    // A scale word glued to the last number word is still read ("fivemillion").
    for (const std::string_view scale : scale_words) {
        if (!ends_with(word, scale)) continue;
        const std::string_view before = word.substr(0, word.size() - scale.size());
        return before.empty() || before == "point" || cardinal::is_number_word(before);
    }
    return false;
}

std::optional<std::string> parse_point_number(std::string_view text) {
    std::string_view rest = text;
    std::string_view sign;
    if (rest.size() >= 6 && starts_with(rest, "minus ")) {
        sign = "-";
        rest.remove_prefix(6);
    } else if (rest.size() > 8 && starts_with(rest, "negative ")) {
        sign = "-";
        rest.remove_prefix(9);
    }

    if (sign.empty()) {
        const std::size_t first = rest.find(" point ");
        if (first != std::string_view::npos && rest.find(" point ", first + 1) != std::string_view::npos) {
            return version(rest, 3);
        }
    }

    std::string whole;
    std::string_view fraction_words;
    if (rest.size() >= 6 && starts_with(rest, "point ")) {
        fraction_words = rest.substr(6);
    } else {
        const std::size_t cut = rest.find(" point ");
        if (cut == std::string_view::npos) return std::nullopt;
        const auto value = cardinal::words_to_number(rest.substr(0, cut));
        if (!value) return std::nullopt;
        whole = to_decimal(*value);
        fraction_words = rest.substr(cut + 7);
    }

    std::string digits;
    for (const std::string_view w : text::split_white_space(fraction_words)) {
        if (const auto d = cardinal::digit_of(w)) {
            digits += *d;
        } else if (const auto value = cardinal::words_to_number(w)) {
            digits += to_decimal(*value);
        } else {
            return std::nullopt;
        }
    }
    if (digits.empty()) return std::nullopt;
    return std::string(sign) + whole + "." + digits;
}

std::optional<std::string> parse(const SpanText& span) {
    if (!span.passes(kFilter)) return std::nullopt;
    const std::string_view trimmed = text::trim(span.text());
    const std::string_view lowered = text::trim(span.lower());
    // After "version" two parts are a version too: "version two point twenty
    // six" is 2.26, where a decimal would spell the digits after the point.
    static constexpr std::string_view kVersion = "version ";
    if (lowered.starts_with(kVersion)) {
        const auto parts = version(lowered.substr(kVersion.size()), 2);
        if (!parts) return std::nullopt;
        return std::string(trimmed.substr(0, kVersion.size())) + *parts;
    }
    // A version's last part may end in a scale word ("... point eighty eight thousand").
    if (const std::size_t first = lowered.find(" point ");
        first != std::string_view::npos && lowered.find(" point ", first + 1) != std::string_view::npos) {
        if (auto parts = version(lowered, 3)) return *parts;
    }
    for (const std::string_view scale : scale_words) {
        if (!ends_with(lowered, scale)) continue;
        const std::string_view words = text::trim(lowered.substr(0, lowered.size() - scale.size()));
        // The scale word as spoken ("Million" stays "Million"), unless lower-casing
        // changed the length of the text.
        std::string_view scale_text = scale;
        if (trimmed.size() >= scale.size()) {
            const std::string_view tail = trimmed.substr(trimmed.size() - scale.size());
            if (text::to_lower(tail) == scale) scale_text = tail;
        }
        std::optional<std::string> number;
        if (words.find(" point ") != std::string_view::npos) {
            number = parse_point_number(words);
        } else if (const auto value = cardinal::words_to_number(words)) {
            number = to_decimal(*value);
        }
        if (number) return *number + " " + std::string(scale_text);
        break;  // the scale words do not end one another
    }
    return parse_point_number(lowered);
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, kFilter);
}

}  // namespace textnorm::itn::en::decimal
