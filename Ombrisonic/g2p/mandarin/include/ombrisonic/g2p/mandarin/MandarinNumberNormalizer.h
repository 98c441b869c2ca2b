#pragma once
// Digit runs to Chinese number words before Mandarin text is looked up:
// dates, times, money, percentages, fractions, decimals, then integers
// (2024年3月5日 -> 二零二四年三月五日, 50% -> 百分之五十). 二 in every position.
// Pure; callable from any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrisonic::MandarinNumberNormalizer {

// Text without decimal digits comes back unchanged; unreadable runs stay as digits.
std::string normalize(std::string_view text);

// Each decimal digit (full-width too) as its digit word: 007 -> 零零七.
std::string readDigits(std::string_view digits);
// ASCII digits read as a number when they fit 64 bits, else returned unchanged.
std::string readIntegerText(std::string_view digits);
// Digits with at most one "."; trailing fraction zeros dropped: 2.50 -> 二点五, 10.0 -> 十.
std::string readDecimal(std::string_view text);
// value >= 0; 10^16 and above is read digit by digit.
std::string readInteger(std::int64_t value);

}  // namespace ombrisonic::MandarinNumberNormalizer
