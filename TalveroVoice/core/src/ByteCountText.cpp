#include "talvero/ByteCountText.h"

#include <array>
#include <cmath>
#include <charconv>

namespace talvero {

std::string fileByteCountText(std::int64_t bytes) {
    // Magnitude as unsigned so that the smallest 64-bit value has one too.
    const std::uint64_t count = bytes < 0 ? 0 - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
    if (count == 0) return "Zero KB";
    if (count == 1) return "1 byte";
    if (count < 1000) return std::to_string(count) + " bytes";

    static constexpr std::array<const char*, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(count) / 1000.0;
    std::size_t unit = 0;
    // Move up a unit when rounding at this unit's precision would print 1000.
    const auto decimalsOf = [](std::size_t u) { return u == 0 ? 0 : (u == 1 ? 1 : 2); };
    while (unit + 1 < units.size()) {
        const double scale = std::pow(10.0, decimalsOf(unit));
        if (std::round(value * scale) / scale < 1000.0) break;
        value /= 1000.0;
        ++unit;
    }
    // to_chars ignores the process locale (Qt sets it from the environment).
    std::array<char, 48> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed,
                                       decimalsOf(unit));
    std::string digits(text.data(), written.ptr);
    if (digits.find('.') != std::string::npos) {
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    return digits + " " + units[unit];
}

}  // namespace talvero
