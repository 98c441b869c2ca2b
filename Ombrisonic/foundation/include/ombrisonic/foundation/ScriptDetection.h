#pragma once
// Whether a UTF-8 text holds a Unicode scalar foreign to a writing system.
// Pure and thread-safe; an empty text gives false; a malformed byte counts as foreign.

#include <string_view>

namespace ombrisonic {

// Accepted: U+0020...U+007F, U+00A0...U+024F, U+0300...U+036F,
// U+1E00...U+1EFF and currency symbols. Control characters are foreign.
bool containsNonLatinScalar(std::string_view text);

// Accepted: U+0400...U+04FF, currency symbols, and U+0020...U+007F except ASCII letters.
bool containsNonCyrillicScalar(std::string_view text);

// Accepted: U+0300...U+03FF, U+1F00...U+1FFF, currency symbols, and
// U+0020...U+007F except ASCII letters.
bool containsNonGreekScalar(std::string_view text);

}  // namespace ombrisonic
