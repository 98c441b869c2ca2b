/*
 * Turns spoken French decimals and scaled counts into figures, such as "deux virgule cinq
 * millions" into "2,5 millions". parse lower-cases the text and looks for a scale word at its end;
 * what stands before that word goes to parse_unscaled when it holds "virgule" and to integer_value
 * otherwise. When no scale word applies, or the part before it does not read, parse_unscaled gets
 * the whole text, which it reads only with a "virgule" in it. Words that do not read give nullopt.
 */
#include "textnorm/itn/fr/decimal.h"

#include "fr_text.h"
#include "textnorm/itn/fr/cardinal.h"
#include "textnorm/text_util.h"

#include <array>
#include <utility>

namespace textnorm::itn::fr::decimal {

namespace {

// No entry is the tail of another, so at most one can match the end of a text and the order here
// does not matter.
constexpr std::array<std::string_view, 11> kScaleSuffixes = {
    "trillions", "trillion", "billiards", "billiard", "billions", "billion",
    "milliards", "milliard", "millions",  "million",  "mille"};

constexpr std::array<std::pair<std::string_view, char>, 12> kFractionDigits = {{
    {"zero", '0'}, {"zéro", '0'}, {"un", '1'},   {"une", '1'},  {"deux", '2'},   {"trois", '3'},
    {"quatre", '4'}, {"cinq", '5'}, {"six", '6'}, {"sept", '7'}, {"huit", '8'}, {"neuf", '9'},
}};

std::optional<char> fraction_digit(std::string_view word) {
    for (const auto& [name, digit] : kFractionDigits) {
        if (word == name) return digit;
    }
    return std::nullopt;
}

// Fraction digits are grouped by three from the left.
std::string group_from_left(std::string_view digits) {
    if (digits.size() < 4) return std::string(digits);
    std::string out;
    // "12345" becomes "123 45", where group_thousands would give "12 345".
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && i % 3 == 0) out.push_back(' ');
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace

// Both spellings of zero are answered here, before the cardinal reader is asked. A value outside
// the signed 64-bit range gives nullopt, just like words that do not read.
std::optional<std::int64_t> integer_value(std::string_view input) {
    const std::string_view trimmed = text::trim(input);
    if (trimmed.empty()) return std::nullopt;
    const std::string lowered = text::to_lower(trimmed);
    if (lowered == "zero" || lowered == "zéro") return 0;
    const auto value = cardinal::words_to_number(lowered);
    if (!value) return std::nullopt;
    return detail::to_int64(*value);
}

std::optional<std::string> parse_unscaled(std::string_view input) {
    std::string_view rest = input;
    bool negative = false;
    if (rest.starts_with("moins ")) {
        negative = true;
        // The 6 here and the 8 and 9 below are the byte lengths of the literals just matched and
        // must change with them.
        rest.remove_prefix(6);
    }
    std::string_view integer_words;
    std::string_view fraction_words;
    if (rest.starts_with("virgule ")) {
        fraction_words = rest.substr(8);
    } else {
        const std::size_t cut = rest.find(" virgule ");
        if (cut == std::string_view::npos) return std::nullopt;
        integer_words = rest.substr(0, cut);
        fraction_words = rest.substr(cut + 9);
    }

    std::string integer_text;
    // "virgule cinq" has no integer words and is written ",5", with nothing before the comma.
    if (!integer_words.empty()) {
        const auto value = integer_value(integer_words);
        if (!value) return std::nullopt;
        integer_text = detail::group_thousands(detail::to_decimal(*value));
    }

    std::string fraction;
    for (const std::string_view word : text::split_white_space(fraction_words)) {
        if (const auto digit = fraction_digit(word)) {
            fraction.push_back(*digit);
            continue;
        }
        // A word that is no single digit is read as a number of its own and adds all its digits:
        // "trois virgule quatorze" gives "3,14", as "trois virgule un quatre" does.
        const auto value = cardinal::words_to_number(word);
        if (!value) return std::nullopt;
        const auto small = detail::to_int64(*value);
        if (!small || *small < 0) return std::nullopt;
        fraction += detail::to_decimal(*small);
    }
    if (fraction.empty()) return std::nullopt;

    return (negative ? "-" : "") + integer_text + "," + group_from_left(fraction);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view typed = text::trim(span);
    const std::string working = text::to_lower(typed);
    for (const std::string_view suffix : kScaleSuffixes) {
        if (!working.ends_with(suffix)) continue;
        const std::size_t k = suffix.size();
        const std::string_view number = text::trim(std::string_view(working).substr(0, working.size() - k));
        // The scale word keeps the case it was spoken with.
        std::string scale(suffix);
        // Lower-casing can change the byte length of a letter, so the last k bytes of the typed
        // text need not be the scale word. The size test has to run first to keep this index in
        // range; the boundary test then keeps the cut from falling inside a UTF-8 character.
        const auto on_boundary = [&] {
            return (static_cast<unsigned char>(typed[typed.size() - k]) & 0xC0) != 0x80;
        };
        if (typed.size() >= k && on_boundary() && text::to_lower(typed.substr(typed.size() - k)) == suffix) {
            scale = std::string(typed.substr(typed.size() - k));
        }
        const bool has_point = number.find(" virgule ") != std::string_view::npos ||
                               number.find("virgule ") != std::string_view::npos;
        // "deux mille" is the count 2000, said as a year or an amount is; only
        // a decimal keeps "mille" as its scale word ("2,5 mille").
        if (suffix == "mille" && !has_point) break;
        std::optional<std::string> written;
        if (has_point) {
            written = parse_unscaled(number);
        } else if (const auto value = integer_value(number)) {
            written = detail::to_decimal(*value);
        }
        if (written) return *written + " " + scale;
        break;
    }
    return parse_unscaled(working);
}

namespace {

// Every reading holds "virgule" or ends with a scale word.
bool holds_fr_decimal_word(std::string_view token_lower) {
    static const PhraseWords words({"virgule", "illion", "illiard", "mille"});
    return words.held_by(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_fr_decimal_word);
}

}  // namespace textnorm::itn::fr::decimal
