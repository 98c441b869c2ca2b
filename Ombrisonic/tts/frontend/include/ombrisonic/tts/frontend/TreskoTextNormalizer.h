#pragma once
// Prepares English text for the Tresko synthesis model: symbols rewritten
// scalar by scalar (quotes, dashes, stars, degrees, powers, Greek letters,
// accented Latin letters folded to ASCII, emoji to spaces), whitespace
// collapsed, then the word rules of TreskoTextRewriter. Stateless; thread-safe.

#include <string>
#include <string_view>

namespace ombrisonic::TreskoTextNormalizer {

// Never fails; empty or blank text gives "".
std::string normalize(std::string_view text);

struct TextPrompt {
    std::string text;
    int framesAfterEos = 3;  // 3 below five words, else 1
    bool operator==(const TextPrompt&) const = default;
};

// Whitespace collapsed, first letter upper case, "." added after a final letter or digit.
TextPrompt prepareTextPrompt(std::string_view text);

// 442 accented Latin letters -> ASCII base letter; 0 when the scalar is not folded.
char32_t latinFold(char32_t scalar);
std::size_t latinFoldTableSize();

}  // namespace ombrisonic::TreskoTextNormalizer
