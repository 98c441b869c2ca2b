#include "textnorm/itn/zh/date.h"

#include "numerals.h"
#include "zh_text.h"

#include <functional>

namespace textnorm::itn::zh::date {

namespace {

// Each occurrence of `marker`: the run of `in_run` characters directly before
// it (not reaching into what an earlier occurrence handled) is offered to
// `write`, which returns its replacement or nothing to keep it.
std::string rewrite_before(std::string_view text, std::u32string_view marker,
                           bool (*in_run)(char32_t),
                           const std::function<std::optional<std::string>(std::u32string_view)>& write) {
    if (marker.empty()) return std::string(text);
    const detail::Chars chars = detail::decode(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < chars.size()) {
        if (!detail::matches_at(chars, i, marker)) {
            ++i;
            continue;
        }
        std::size_t run = i;
        while (run > copied && in_run(chars[run - 1])) --run;
        if (run < i) {
            if (auto written = write(chars.view(run, i))) {
                out.append(chars.bytes(text, copied, run));
                out.append(*written);
                copied = i;
            }
        }
        i += marker.size();
        out.append(chars.bytes(text, copied, i));
        copied = i;
    }
    out.append(chars.bytes(text, copied, chars.size()));
    return out;
}

bool is_year_digit(char32_t cp) { return detail::digit_value(cp).has_value(); }

std::optional<std::string> year_digits(std::u32string_view run) {
    std::string out;
    for (const char32_t cp : run) out.push_back(static_cast<char>('0' + *detail::digit_value(cp)));
    return out;
}

std::optional<std::string> number_digits(std::u32string_view run) {
    const auto value = detail::read_numeral(run);
    if (!value) return std::nullopt;
    return detail::to_digits(*value);
}

}  // namespace

std::string convert_before_suffix(std::string_view text, std::string_view marker) {
    return rewrite_before(text, detail::decode(marker).cps, detail::is_numeral, number_digits);
}

std::string process(std::string_view text) {
    std::string out = detail::replace_all(text, "纪元前", "公元前");
    out = detail::replace_all(out, "纪元", "公元");
    out = rewrite_before(out, U"年", is_year_digit, year_digits);
    out = convert_before_suffix(out, "月");
    return convert_before_suffix(out, "日");
}

}  // namespace textnorm::itn::zh::date
