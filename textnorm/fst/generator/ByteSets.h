#pragma once
// Byte sets the grammars are written over.

#include <string_view>
#include <vector>

namespace textnorm::grammargen {

inline constexpr std::string_view kWhitespace = "\t\n\v\f\r ";
inline constexpr std::string_view kDigits = "0123456789";

inline std::vector<unsigned char> bytesOf(std::string_view chars) {
    return {chars.begin(), chars.end()};
}

// Every byte 1..255 that is not in `excluded`.
inline std::vector<unsigned char> bytesExcept(std::string_view excluded) {
    std::vector<unsigned char> bytes;
    for (int b = 1; b < 256; ++b) {
        if (excluded.find(static_cast<char>(b)) == std::string_view::npos) bytes.push_back(static_cast<unsigned char>(b));
    }
    return bytes;
}

}  // namespace textnorm::grammargen
