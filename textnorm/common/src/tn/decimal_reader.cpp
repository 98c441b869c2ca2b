/*
 * Reads a decimal as its whole part, the point word and the fraction spelled digit by digit. A
 * scale word is split off first, because its letters would fail the digit test on the fraction,
 * and is appended unchanged at the end.
 */
#include "textnorm/tn/decimal_reader.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/scale_word.h"

namespace textnorm::tn {

std::optional<std::string> read_decimal(std::string_view span, const DecimalWords& words) {
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;

    std::string_view number = text;
    std::string_view scale;
    if (const auto split = split_scale_word(text, words.scales)) {
        number = split->number;
        scale = split->scale;
    }

    std::size_t mark = std::string_view::npos;
    // Marks are tried in their listed order, not by position in the text: with "." listed before
    // ",", "1,2.5" is cut at the dot.
    for (const char m : words.marks) {
        mark = number.find(m);
        if (mark != std::string_view::npos) break;
    }
    if (mark == std::string_view::npos) return std::nullopt;
    const std::string_view fraction = number.substr(mark + 1);
    const auto whole = read_signed_whole(number.substr(0, mark));
    // Digits only after the mark, so a second mark is no decimal either.
    if (!whole || !all_ascii_digits(fraction)) return std::nullopt;

    std::string out;
    // Zero carries no sign as an integer, so the minus of "-0.5" has to be spoken here.
    if (whole->negative && whole->value == 0) {
        out = std::string(words.minus_word) + " " + words.number_to_words(0);
    } else {
        out = words.number_to_words(whole->value);
    }
    out += ' ';
    out += words.point_word;
    out += ' ';
    out += words.spell_digits(fraction);
    if (!scale.empty()) {
        out += ' ';
        out += scale;
    }
    return out;
}

}  // namespace textnorm::tn
