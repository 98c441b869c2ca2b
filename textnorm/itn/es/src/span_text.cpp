#include "span_text.h"

#include "textnorm/text_util.h"

#include <algorithm>

namespace textnorm::itn::es::detail {

std::string lower_trim(std::string_view text) {
    const std::string lower = textnorm::text::to_lower(text);
    return std::string(textnorm::text::trim(lower));
}

std::string lowered(const SpanText& span) { return std::string(textnorm::text::trim(span.lower())); }

std::vector<std::string_view> words(std::string_view text) {
    return textnorm::text::split_white_space(text);
}

std::string join(const std::vector<std::string_view>& list, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < list.size(); ++i) {
        if (i > from) out += ' ';
        out += list[i];
    }
    return out;
}


std::string two_digits(cardinal::Int128 value) {
    std::string digits = to_decimal(value);
    if (value >= 0 && digits.size() < 2) digits.insert(digits.begin(), '0');
    return digits;
}

std::optional<Split> split_first(std::string_view text, std::string_view needle) {
    const auto pos = text.find(needle);
    if (pos == std::string_view::npos) return std::nullopt;
    return Split{text.substr(0, pos), text.substr(pos + needle.size())};
}

std::optional<Split> split_last(std::string_view text, std::string_view needle) {
    const auto pos = text.rfind(needle);
    if (pos == std::string_view::npos) return std::nullopt;
    return Split{text.substr(0, pos), text.substr(pos + needle.size())};
}

std::optional<std::string_view> strip_suffix(std::string_view text, std::string_view suffix) {
    if (!text.ends_with(suffix)) return std::nullopt;
    return text.substr(0, text.size() - suffix.size());
}

}  // namespace textnorm::itn::es::detail
