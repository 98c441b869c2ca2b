#include "textnorm/tn/de/ordinal.h"

#include "textnorm/tn/de/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"

#include <array>

namespace textnorm::tn::de::ordinal {

namespace {

constexpr std::array<std::string_view, 9> kFirstEight{
    "", "erste", "zweite", "dritte", "vierte", "fuenfte", "sechste", "siebte", "achte",
};

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = text::trim(span);
    if (text.size() < 2 || !text.ends_with('.')) return std::nullopt;
    const std::string_view digits = text.substr(0, text.size() - 1);
    if (!all_ascii_digits(digits)) return std::nullopt;
    const auto value = parse_u32(digits);
    if (!value || *value == 0) return std::nullopt;
    if (*value < kFirstEight.size()) return std::string(kFirstEight[*value]);
    return number_to_words(*value) + (*value < 20 ? "te" : "ste");
}

}  // namespace textnorm::tn::de::ordinal
