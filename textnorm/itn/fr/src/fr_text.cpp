#include "fr_text.h"

#include "textnorm/text_util.h"

#include <algorithm>
#include <limits>

namespace textnorm::itn::fr::detail {

std::string trim_lower(std::string_view s) {
    return text::to_lower(text::trim(s));
}

std::string lowered(const SpanText& span) { return std::string(text::trim(span.lower())); }

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}


std::string group_thousands(std::string_view digits) {
    if (digits.size() < 4) return std::string(digits);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    const std::size_t head = digits.size() % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (i + 3 - head) % 3 == 0) out.push_back(' ');
        out.push_back(digits[i]);
    }
    return out;
}

std::optional<std::int64_t> to_int64(Int128 value) {
    if (value > std::numeric_limits<std::int64_t>::max() ||
        value < std::numeric_limits<std::int64_t>::min()) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

std::string pad2(std::string_view digits) {
    if (digits.size() >= 2) return std::string(digits);
    return std::string(2 - digits.size(), '0') + std::string(digits);
}

}  // namespace textnorm::itn::fr::detail
