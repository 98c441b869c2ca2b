#pragma once
// User-perceived characters (extended grapheme clusters) of UTF-8 text. Thread-safe.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

// The clusters in text order, unnormalized; their concatenation is the text
// (ill-formed UTF-8 reads as U+FFFD).
std::vector<std::string> graphemeClusters(std::string_view text);

// The number of Unicode scalars in UTF-8 text.
std::size_t unicodeScalarCount(std::string_view text);

}  // namespace ombrisonic
