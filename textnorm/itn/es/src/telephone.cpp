/*
 * Reads phone numbers spoken in Spanish and writes them as grouped digits, with an optional
 * country code in front and extension behind. parse first cuts the extension off the end, then the
 * country code off the start, and hands the words between them to collect_digits. The resulting
 * digits are joined and hyphenated by their count. If any word in the middle can't be read, the
 * whole span is refused.
 */
#include "textnorm/itn/es/telephone.h"

#include "span_text.h"

#include "textnorm/itn/es/cardinal.h"

namespace textnorm::itn::es::telephone {

namespace {

using Words = std::vector<std::string_view>;

std::optional<cardinal::Int128> read_words(const Words& list, std::size_t from, std::size_t to) {
    return cardinal::words_to_number(detail::join(list, from, to));
}

// Needs a value from 0 to 99: 35 adds 3 and then 5.
void append_two_digits(std::vector<std::uint8_t>& digits, cardinal::Int128 value) {
    digits.push_back(static_cast<std::uint8_t>(value / 10));
    digits.push_back(static_cast<std::uint8_t>(value % 10));
}

// Digit groups, "triple" digits and two-digit numbers; nothing on any other word.
std::optional<std::vector<std::uint8_t>> collect_digits(const Words& list, std::size_t from,
                                                        std::size_t to) {
    std::vector<std::uint8_t> digits;
    std::size_t i = from;
    while (i < to) {
        // "triple cinco" adds 5, 5, 5. If no digit word follows, "triple" goes on to the tests
        // below like any other word.
        if (list[i] == "triple" && i + 1 < to) {
            if (const auto digit = digit_word_value(list[i + 1])) {
                digits.insert(digits.end(), 3, *digit);
                i += 2;
                continue;
            }
        }
        // This must come before the single-word reading, which would take "treinta" as 3, 0 and
        // then meet a stray "y". Here "treinta y cinco" adds 3, 5 and uses up three words.
        if (i + 2 < to && list[i + 1] == "y") {
            const auto value = read_words(list, i, i + 3);
            if (value && *value >= 10 && *value <= 99) {
                append_two_digits(digits, *value);
                i += 3;
                continue;
            }
        }
        if (const auto value = cardinal::words_to_number(list[i])) {
            if (*value <= 9) {
                digits.push_back(static_cast<std::uint8_t>(*value));
            } else if (*value <= 99) {
                append_two_digits(digits, *value);
            } else {
                // A word worth 100 or more, such as "cien", isn't a digit group, so the number is
                // refused.
                return std::nullopt;
            }
        } else if (const auto digit = digit_word_value(list[i])) {
            digits.push_back(*digit);
        } else {
            return std::nullopt;
        }
        ++i;
    }
    return digits;
}

// Seven digits are split 3-4, eight 4-4, nine 3-3-3 and ten 3-3-4, so "5551234" becomes
// "555-1234". Other lengths stay unbroken.
std::string group(const std::string& d) {
    switch (d.size()) {
        case 7: return d.substr(0, 3) + "-" + d.substr(3);
        case 8: return d.substr(0, 4) + "-" + d.substr(4);
        case 9: return d.substr(0, 3) + "-" + d.substr(3, 3) + "-" + d.substr(6);
        case 10: return d.substr(0, 3) + "-" + d.substr(3, 3) + "-" + d.substr(6);
        default: return d;
    }
}

}  // namespace

std::optional<std::uint8_t> digit_word_value(std::string_view word) {
    return cardinal::word_to_digit(word);
}

std::string digits_to_string(const std::vector<std::uint8_t>& digits) {
    std::string out;
    // to_string takes the digit as an integer, so 5 is added as the character "5" and not as the
    // byte 5.
    for (const auto digit : digits) out += std::to_string(digit);
    return out;
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string t = detail::lowered(span);
    // The text is trimmed, so a space in it means at least two words, which makes list[0] below
    // valid.
    if (t.find(' ') == std::string::npos) return std::nullopt;
    const Words list = detail::words(t);
    // "un quince", "una docena": a leading "un" or "una" is the article, no digit.
    if (list[0] == "un" || list[0] == "una") return std::nullopt;

    // Only the last "extensión" can be followed by number words alone, so it is
    // the only one worth reading; this keeps the scan linear.
    std::size_t end = list.size();
    std::optional<std::string> extension;
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i] != "extensión") continue;
        if (const auto value = read_words(list, i + 1, list.size())) {
            extension = detail::to_decimal(*value);
            // The number now ends before "extensión", so the extension's words aren't collected as
            // digits too.
            end = i;
        }
        break;
    }
    if (end == 0) return std::nullopt;

    std::size_t start = 0;
    std::optional<cardinal::Int128> country;
    if (list[0] == "más" && end > 1) {
        if (const auto digit = digit_word_value(list[1])) {
            country = *digit;
            start = 2;
        } else {
            const std::size_t after = end - 1;
            // The longest code is tried first: in "más cincuenta y dos cinco ...", three words
            // give 52, where one word would give 50. The code needs 10 to 999 and a following word
            // that can begin the number.
            for (std::size_t j = std::min<std::size_t>(3, after); j >= 1; --j) {
                const auto code = read_words(list, 1, 1 + j);
                if (!code || *code < 10 || *code > 999 || 1 + j >= end) continue;
                const std::string_view next = list[1 + j];
                if (digit_word_value(next) || cardinal::words_to_number(next) || next == "triple") {
                    country = *code;
                    start = 1 + j;
                    break;
                }
            }
        }
    }
    // A country code with nothing after it is no phone number.
    if (start >= end) return std::nullopt;

    const auto digits = collect_digits(list, start, end);
    if (!digits) return std::nullopt;
    std::string out;
    if (country) out += "+" + detail::to_decimal(*country) + "-";
    out += group(digits_to_string(*digits));
    if (extension) out += " ext. " + *extension;
    return out;
}

namespace {

// Every word of a number is a number word, "y", "triple", "extensión" or a leading "más".
bool is_es_telephone_token(std::string_view token_lower) {
    return token_lower == "y" || token_lower == "triple" || token_lower == "extensión" || token_lower == "más" ||
           cardinal::ONES().contains(token_lower) || cardinal::TENS().contains(token_lower) ||
           cardinal::HUNDREDS().contains(token_lower) || cardinal::SCALES().contains(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, TokenFilter{.all = is_es_telephone_token});
}

}  // namespace textnorm::itn::es::telephone
