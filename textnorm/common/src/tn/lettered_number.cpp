/*
 * Reads a number with small ASCII letters glued to its end by passing the front part to the
 * caller's reading and adding the letters unchanged after a space.
 */
#include "textnorm/tn/lettered_number.h"

#include "textnorm/text_util.h"

namespace textnorm::tn {

namespace {

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool small_letter(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

std::optional<std::string> read_lettered_number(std::string_view span, NumberReading number) {
    const std::string_view s = text::trim(span);
    std::size_t letters = s.size();
    while (letters > 0 && small_letter(s[letters - 1])) --letters;
    // A digit must touch the letters: "12ab" splits, "12 ab" and "12" are refused.
    if (letters == 0 || letters == s.size() || !ascii_digit(s[letters - 1])) return std::nullopt;
    auto said = number(s.substr(0, letters));
    if (!said) return std::nullopt;
    return *said + ' ' + std::string(s.substr(letters));
}

}  // namespace textnorm::tn
