#pragma once
// Numbers in messages: the shortest decimal text that reads back to the same
// value, with a fractional digit (2.5, 0.0, -1.0), nan, inf and -inf.

#include <charconv>
#include <cmath>
#include <string>

namespace ombrisonic::offline_text {

template <typename Real>
std::string shortestDecimal(Real value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string out(text, result.ptr);
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

}  // namespace ombrisonic::offline_text
