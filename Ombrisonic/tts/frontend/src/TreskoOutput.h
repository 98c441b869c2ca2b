#pragma once
// The growing scalar output the Tresko normalizer and rewriter build text in.

#include <string>
#include <string_view>

namespace ombrisonic::detail {

bool isTreskoWhitespace(char32_t scalar);

struct TreskoOutput {
    std::u32string scalars;

    // "." and "," first drop trailing whitespace and removable marks.
    void appendScalar(char32_t scalar);
    void appendText(std::u32string_view text);
    // One space unless empty or already ending in whitespace.
    void ensureSpace();
    void trimTrailingWhitespace();
};

}  // namespace ombrisonic::detail
