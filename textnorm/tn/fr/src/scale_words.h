#pragma once
// Scale words that may follow a French decimal number or amount ("2,5
// millions", "3 milliards"), matched as exact suffixes with split_scale_word.

#include <array>
#include <string_view>

namespace textnorm::tn::fr {

inline constexpr std::array<std::string_view, 7> kScaleWords{
    "billiard", "billion", "milliard", "milliards", "million", "millions", "mille",
};

}  // namespace textnorm::tn::fr
