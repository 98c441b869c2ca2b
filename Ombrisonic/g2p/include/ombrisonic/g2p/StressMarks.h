#pragma once
// Stress marks in IPA phoneme strings: U+02C8 (primary) and U+02CC
// (secondary), nothing else. Strings are read scalar by scalar as UTF-8.
// Pure and thread-safe.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic {

bool isStressMark(char32_t scalar) noexcept;

// The same scalars in order without any stress mark.
std::string stripStressMarks(std::string_view phonemes);

// The first scalar that is not a stress mark, or nothing.
std::optional<char32_t> firstNonStressScalar(std::string_view phonemes);

// Byte offset of the last scalar that is not a stress mark (the start of that
// scalar), or nothing.
std::optional<std::size_t> lastNonStressIndex(std::string_view phonemes);

}  // namespace ombrisonic
