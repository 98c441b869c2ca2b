#include "textnorm/itn/zh/decimal.h"

#include "numerals.h"
#include "zh_text.h"

#include "textnorm/itn/zh/cardinal.h"

namespace textnorm::itn::zh::decimal {

namespace {

bool is_minus(char32_t cp) { return cp == U'负' || cp == U'負'; }

struct Parsed {
    std::string text;
    std::size_t end;  // character index after the fraction digits
};

// Decimal whose integer part is [first, point), where `point` is the end of
// the numeral run holding `first`. The integer part runs up to the first
// point character, so it must be exactly that run with a point after it.
// Runs too long for a numeral are refused at once, so trying every start of
// a long run stays linear.
std::optional<Parsed> parse_at(const detail::Chars& chars, std::size_t first, std::size_t point) {
    if (point == first || point >= chars.size() || !detail::is_point(chars[point])) {
        return std::nullopt;
    }
    const auto value = detail::read_numeral(chars.view(first, point));
    if (!value) return std::nullopt;
    std::string out = cardinal::format_with_commas(static_cast<std::int64_t>(*value));
    out.push_back('.');
    std::size_t end = point + 1;
    while (end < chars.size()) {
        const auto digit = detail::digit_value(chars[end]);
        if (!digit) break;
        out.push_back(static_cast<char>('0' + *digit));
        ++end;
    }
    if (end == point + 1) return std::nullopt;
    return Parsed{std::move(out), end};
}

}  // namespace

std::optional<std::pair<std::string, std::size_t>> parse_decimal(std::string_view text) {
    const detail::Chars chars = detail::decode(text);
    auto parsed = parse_at(chars, 0, detail::numeral_run_end(chars, 0));
    if (!parsed) return std::nullopt;
    return std::make_pair(std::move(parsed->text), chars.offsets[parsed->end]);
}

std::string digits_to_string(std::string_view digits) {
    const detail::Chars chars = detail::decode(digits);
    std::string out;
    for (const char32_t cp : chars.cps) {
        if (const auto digit = detail::digit_value(cp)) out.push_back(static_cast<char>('0' + *digit));
    }
    return out;
}

std::string process(std::string_view text) {
    const detail::Chars chars = detail::decode(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t run_end = 0;  // end of the numeral run holding the current character
    const auto end_of_run = [&](std::size_t first) {
        if (first >= run_end) run_end = detail::numeral_run_end(chars, first);
        return run_end;
    };
    std::size_t i = 0;
    while (i < chars.size()) {
        const char32_t cp = chars[i];
        std::optional<Parsed> parsed;
        std::string_view sign;
        if (detail::is_numeral(cp)) {
            parsed = parse_at(chars, i, end_of_run(i));
        } else if (is_minus(cp) && i + 1 < chars.size() && detail::is_numeral(chars[i + 1])) {
            parsed = parse_at(chars, i + 1, end_of_run(i + 1));
            sign = "-";
        }
        if (!parsed) {
            ++i;
            continue;
        }
        out.append(chars.bytes(text, copied, i));
        out.append(sign);
        out.append(parsed->text);
        copied = parsed->end;
        i = parsed->end;
    }
    out.append(chars.bytes(text, copied, chars.size()));
    return out;
}

}  // namespace textnorm::itn::zh::decimal
