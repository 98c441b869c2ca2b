/*
 * Builds a digit string from spoken French number words and writes it in pairs, as telephone
 * numbers are. parse reads word by word, taking single digits, repeated digits and values below
 * one hundred. A short result is refused unless it was dictated digit by digit from a zero. reach
 * uses the shared number-phrase search with no word test of its own.
 */
#include "textnorm/itn/fr/telephone.h"

#include "fr_text.h"
#include "textnorm/itn/fr/cardinal.h"
#include "textnorm/text_util.h"

#include <array>
#include <utility>

namespace textnorm::itn::fr::telephone {

namespace {

constexpr std::array<std::pair<std::string_view, std::uint8_t>, 12> kDigits = {{
    {"zéro", 0}, {"zero", 0}, {"un", 1},   {"une", 1},  {"deux", 2}, {"trois", 3},
    {"quatre", 4}, {"cinq", 5}, {"six", 6}, {"sept", 7}, {"huit", 8}, {"neuf", 9},
}};

}  // namespace

std::optional<std::uint8_t> digit_value(std::string_view word) {
    for (const auto& [name, digit] : kDigits) {
        if (word == name) return digit;
    }
    return std::nullopt;
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string text = detail::lowered(span);
    const auto words = text::split_white_space(text);
    if (words.empty()) return std::nullopt;

    std::string digits;
    // A code said digit by digit from a zero ("zéro sept neuf") is read at any
    // length, its zeros kept.
    bool one_by_one = words.size() >= 2 && digit_value(words.front()) == 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        // "double sept" appends 77 and "triple sept" 777, and the extra step of i consumes the
        // digit. If no digit follows, the word falls through to the ordinary reading.
        const bool repeat = word == "double" || word == "triple";
        if (repeat && i + 1 < words.size()) {
            if (const auto digit = digit_value(words[i + 1])) {
                digits.append(word == "double" ? 2 : 3, static_cast<char>('0' + *digit));
                ++i;
                continue;
            }
        }
        if (const auto digit = digit_value(word)) {
            digits.push_back(static_cast<char>('0' + *digit));
            continue;
        }
        // Each word is read alone and its figures appended, not added: "quatre-vingt-dix-sept"
        // gives 97, while "soixante dix" in two words gives 6010. One such word ends the
        // digit-by-digit exemption for short codes.
        one_by_one = false;
        const auto value = cardinal::words_to_number(word);
        if (!value || *value < 0 || *value >= 100) return std::nullopt;
        digits += detail::to_decimal(*value);
    }
    if (digits.size() < 6) return one_by_one ? std::optional<std::string>(digits) : std::nullopt;
    // Nine digits are taken as lacking the leading zero: 612345678 becomes 06 12 34 56 78.
    if (digits.size() == 9) digits.insert(digits.begin(), '0');

    std::string out;
    out.reserve(digits.size() + digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Pairs are counted from the left, so an odd count leaves a single digit at the end.
        if (i != 0 && i % 2 == 0) out.push_back(' ');
        out.push_back(digits[i]);
    }
    return out;
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, nullptr);
}

}  // namespace textnorm::itn::fr::telephone
