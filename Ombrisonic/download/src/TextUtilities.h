#pragma once
// Small text helpers of the download layer (ASCII case, trimming, UTF-8).

#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::detail {

inline bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
inline bool isAsciiAlphanumeric(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string asciiLowerCased(std::string text);

// Removes characters of `set` from both ends.
std::string trimmingCharacters(std::string_view text, std::string_view set);

// Pieces between blanks (spaces and tabs); empty pieces dropped.
std::vector<std::string> splitOnBlanks(std::string_view text);

// Unicode white space and line ends removed from the front / from both ends.
std::string_view trimmingLeadingWhitespace(std::string_view text);
std::string trimmingWhitespace(std::string_view text);

bool isValidUtf8(std::string_view text);

// The first `count` user-perceived characters (grapheme clusters) of UTF-8 text.
std::string prefixCharacters(const std::string& text, size_t count);

}  // namespace ombrisonic::detail
