#include "de_text.h"

#include "textnorm/text_util.h"

namespace textnorm::itn::de::detail {

std::string lower_trim(std::string_view text) {
    return textnorm::text::to_lower(textnorm::text::trim(text));
}

std::string lowered(const SpanText& span) { return std::string(textnorm::text::trim(span.lower())); }

std::string_view trim(std::string_view text) { return textnorm::text::trim(text); }

std::vector<std::string_view> words(std::string_view text) {
    return textnorm::text::split_white_space(text);
}

std::string join(const std::vector<std::string_view>& parts, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += ' ';
        out += parts[i];
    }
    return out;
}


std::string pad2(Int128 value) {
    std::string digits = to_decimal(value);
    if (value >= 0 && value < 10) digits.insert(digits.begin(), '0');
    return digits;
}

std::string_view before_suffix(std::string_view text, std::string_view suffix) {
    return trim(text.substr(0, text.size() - suffix.size()));
}

}  // namespace textnorm::itn::de::detail
