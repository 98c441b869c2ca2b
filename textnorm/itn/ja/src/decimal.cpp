#include "textnorm/itn/ja/decimal.h"

#include "numeral_run.h"

#include "textnorm/itn/ja/cardinal.h"

namespace textnorm::itn::ja::decimal {

namespace {

constexpr std::string_view kPoint = "点";
constexpr std::string_view kMinus = "マイナス";

// parse_decimal with the end of the numeral run at the start of `text` known,
// so a long run is scanned once rather than once per character.
std::optional<DecimalMatch> parse_with_run_end(std::string_view text, std::size_t integer_end) {
    if (integer_end == 0 || !text.substr(integer_end).starts_with(kPoint)) return std::nullopt;
    const std::size_t digits_begin = integer_end + kPoint.size();
    if (!cardinal::digit_at(text, digits_begin)) return std::nullopt;
    const auto integer = cardinal::kanji_to_number(text.substr(0, integer_end));
    if (!integer) return std::nullopt;

    DecimalMatch match{std::to_string(*integer) + ".", digits_begin};
    while (const auto digit = cardinal::digit_at(text, match.consumed)) {
        match.text.push_back(static_cast<char>('0' + *digit));
        match.consumed += 3;
    }
    // "三点五十" would otherwise give 3.5 and a stray 10 from the cardinal pass.
    if (cardinal::numeral_length_at(text, match.consumed) != 0) return std::nullopt;
    return match;
}

}  // namespace

std::optional<DecimalMatch> parse_decimal(std::string_view text) {
    return parse_with_run_end(text, detail::run_end(text, 0));
}

std::string process(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t pos = 0;
    std::size_t current_run_end = 0;
    while (pos < text.size()) {
        if (cardinal::numeral_length_at(text, pos) != 0) {
            if (pos >= current_run_end) current_run_end = detail::run_end(text, pos);
            if (auto match = parse_with_run_end(text.substr(pos), current_run_end - pos)) {
                out += text.substr(copied, pos - copied);
                out += match->text;
                pos = copied = pos + match->consumed;
                continue;
            }
            // A later character of the same run may still start a decimal.
            pos += 3;
            continue;
        }
        if (text.substr(pos).starts_with(kMinus)) {
            const std::size_t number = pos + kMinus.size();
            const std::string_view rest = text.substr(number);
            if (auto match = parse_with_run_end(rest, detail::run_end(rest, 0))) {
                out += text.substr(copied, pos - copied);
                out.push_back('-');
                out += match->text;
                pos = copied = number + match->consumed;
                continue;
            }
        }
        ++pos;
    }
    out += text.substr(copied);
    return out;
}

}  // namespace textnorm::itn::ja::decimal
