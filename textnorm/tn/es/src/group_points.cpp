/*
 * Tells full stops that group thousands from those that mark a decimal, and removes the former.
 * without_group_points isolates the leading number, has point_grouped judge it and copies it
 * without its points. telephone_shaped is a separate test for callers, since "912.345.678" also
 * passes as grouped.
 */
#include "group_points.h"

#include "textnorm/text_util.h"

namespace textnorm::tn::es {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool point_grouped(std::string_view number) {
    const std::string_view whole = number.substr(0, number.find(','));
    std::size_t lead = 0;
    while (lead < whole.size() && is_digit(whole[lead])) ++lead;
    // "1234.567" fails with four leading digits, "0.500" with its leading zero, and "2500" because
    // no group follows.
    if (lead == 0 || lead > 3 || whole[0] == '0' || lead == whole.size()) return false;
    std::string_view rest = whole.substr(lead);
    while (!rest.empty()) {
        if (rest.size() < 4 || rest[0] != '.' || !is_digit(rest[1]) || !is_digit(rest[2]) || !is_digit(rest[3])) {
            return false;
        }
        rest.remove_prefix(4);
    }
    return true;
}

bool telephone_shaped(std::string_view number) {
    const std::string_view t = text::trim(number);
    // The length test comes first, so the fixed positions below exist.
    if (t.size() != 11 || t[0] < '6' || t[0] > '9' || t[3] != '.' || t[7] != '.') return false;
    for (const std::size_t i : {1u, 2u, 4u, 5u, 6u, 8u, 9u, 10u}) {
        if (!is_digit(t[i])) return false;
    }
    return true;
}

std::optional<std::string> without_group_points(std::string_view text) {
    const std::string_view t = text::trim(text);
    const std::size_t sign = t.starts_with('-') ? 1 : 0;
    std::size_t end = sign;
    while (end < t.size() && (is_digit(t[end]) || t[end] == '.' || t[end] == ',')) ++end;
    const std::string_view number = t.substr(sign, end - sign);
    if (!point_grouped(number)) return std::nullopt;
    std::string out(t.substr(0, sign));
    const std::size_t comma = number.find(',');
    for (std::size_t i = 0; i < number.size(); ++i) {
        // Without a comma, comma is npos and every point goes; with one, points after it stay.
        if (number[i] != '.' || i > comma) out += number[i];
    }
    out += t.substr(end);
    return out;
}

}  // namespace textnorm::tn::es
