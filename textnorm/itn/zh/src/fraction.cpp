#include "textnorm/itn/zh/fraction.h"

#include "numerals.h"
#include "zh_text.h"

#include <fmt/format.h>

namespace textnorm::itn::zh::fraction {

namespace {

constexpr std::u32string_view kFractionWord = U"分之";

std::optional<std::uint64_t> run_value(const detail::Chars& chars, std::size_t first,
                                       std::size_t last) {
    if (first >= last) return std::nullopt;
    return detail::read_numeral(chars.view(first, last));
}

// "百分之三点五" is 3.5 percent: a numerator that goes on with a point and a
// digit is a decimal, which "3/100点五" would misstate.
bool numerator_continues_as_decimal(const detail::Chars& chars, std::size_t end) {
    return end + 1 < chars.size() && detail::is_point(chars[end]) &&
           detail::digit_value(chars[end + 1]).has_value();
}

}  // namespace

std::string process(std::string_view text) {
    const detail::Chars chars = detail::decode(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < chars.size()) {
        if (!detail::matches_at(chars, i, kFractionWord)) {
            ++i;
            continue;
        }
        const std::size_t numerator = i + kFractionWord.size();
        const std::size_t numerator_end = detail::numeral_run_end(chars, numerator);
        const std::size_t denominator = detail::numeral_run_begin(chars, copied, i);
        const auto den = run_value(chars, denominator, i);
        const auto num = den ? run_value(chars, numerator, numerator_end) : std::nullopt;
        if (!num || numerator_continues_as_decimal(chars, numerator_end)) {
            i = numerator;
            continue;
        }
        std::size_t start = denominator;
        std::string written;
        if (denominator > copied && chars[denominator - 1] == U'又') {
            const std::size_t whole = detail::numeral_run_begin(chars, copied, denominator - 1);
            if (const auto value = run_value(chars, whole, denominator - 1)) {
                start = whole;
                written = fmt::format("{}又{}/{}", *value, *num, *den);
            }
        }
        if (written.empty()) written = fmt::format("{}/{}", *num, *den);
        out.append(chars.bytes(text, copied, start));
        out.append(written);
        copied = numerator_end;
        i = numerator_end;
    }
    out.append(chars.bytes(text, copied, chars.size()));
    return out;
}

}  // namespace textnorm::itn::zh::fraction
