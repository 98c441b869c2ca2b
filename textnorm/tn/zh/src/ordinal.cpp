#include "textnorm/tn/zh/ordinal.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/zh/number_words.h"

#include <array>

namespace textnorm::tn::zh::ordinal {

namespace {

constexpr std::string_view kOrdinalPrefix = "\xe7\xac\xac";  // 第

std::optional<std::string> ordinal_of(std::string_view digits) {
    if (!all_ascii_digits(digits)) return std::nullopt;
    const auto value = parse_i64(digits);
    if (!value || *value < 1) return std::nullopt;
    return "di " + number_to_words(*value);
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (t.size() < 3) return std::nullopt;
    if (t.starts_with(kOrdinalPrefix)) return ordinal_of(text::trim(t.substr(kOrdinalPrefix.size())));
    for (const std::string_view suffix : std::array<std::string_view, 4>{"st", "nd", "rd", "th"}) {
        if (t.ends_with(suffix)) return ordinal_of(t.substr(0, t.size() - suffix.size()));
    }
    return std::nullopt;
}

}  // namespace textnorm::tn::zh::ordinal
