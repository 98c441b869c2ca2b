#pragma once
// Unicode tests on vocabulary pieces (UTF-8). Pure and thread-safe.

#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::detail {

// General category P (connector, dash, open, close, initial, final, other).
bool isPunctuationScalar(char32_t scalar);
// General category Zs, or the tab. Line breaks are not white space here.
bool isWhiteSpaceScalar(char32_t scalar);

// The Unicode scalars of the text; malformed bytes become U+FFFD.
std::vector<char32_t> scalarsOf(std::string_view text);
std::string utf8Of(const std::vector<char32_t>& scalars);

// White space (as above) trimmed from both ends.
std::string trimWhiteSpace(std::string_view text);
// Full lower-case mapping, locale independent.
std::string lowercased(std::string_view text);
// Extended grapheme clusters of the text, each as UTF-8.
std::vector<std::string> characters(std::string_view text);

// Every occurrence of `from` replaced by `to`.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace ombrisonic::detail
