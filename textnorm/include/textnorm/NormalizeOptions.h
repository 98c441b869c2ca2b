#pragma once
// Options of the library entries. The flat interface fills one per call.

#include <cstdint>
#include <optional>

namespace textnorm {

struct NormalizeOptions {
    // Longest span, in tokens, that the span search tries; absent means 16.
    std::optional<std::uint64_t> max_span_tokens;
    // English inverse normalization also tries the aviation cardinal reader.
    bool aviation_numbers = false;
    // English inverse normalization does not read a lone "second" as an ordinal.
    bool lone_second_as_word = false;
    // Rule-based and grammar normalization first spell English roman enumerators.
    bool spell_roman_enumerators = false;
    // English inverse normalization leaves "zero" to "twelve" spelled out.
    bool small_numbers_as_words = false;
};

}  // namespace textnorm
