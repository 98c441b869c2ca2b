#pragma once
// Scale words that may follow a French decimal number or amount ("2,5
// millions", "3 milliards"), matched as exact suffixes.

#include <array>
#include <optional>
#include <string_view>

namespace textnorm::tn::fr {

inline constexpr std::array<std::string_view, 7> kScaleWords{
    "billiard", "billion", "milliard", "milliards", "million", "millions", "mille",
};

struct ScaleSplit {
    std::string_view number;  // the text before the word, end-trimmed
    std::string_view scale;
};

// The scale word ending the text and the text before it, or nothing.
std::optional<ScaleSplit> split_scale_word(std::string_view text);

}  // namespace textnorm::tn::fr
