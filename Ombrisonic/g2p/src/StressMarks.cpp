/*
 * Tests for stress marks in UTF-8 phoneme strings, removes them, and finds the first or last
 * scalar that is not one. All the walks go scalar by scalar, so a mark's two bytes are taken or
 * left together.
 */
#include "ombrisonic/g2p/StressMarks.h"

#include "G2PText.h"

namespace ombrisonic {

// The IPA primary (U+02C8) and secondary (U+02CC) stress marks.
bool isStressMark(char32_t scalar) noexcept { return scalar == U'\u02C8' || scalar == U'\u02CC'; }

std::string stripStressMarks(std::string_view phonemes) {
    std::string out;
    out.reserve(phonemes.size());
    std::size_t length = 0;
    for (std::size_t at = 0; at < phonemes.size(); at += length) {
        const char32_t scalar = g2ptext::decodeScalarAt(phonemes, at, length);
        if (!isStressMark(scalar)) out.append(phonemes.substr(at, length));
    }
    return out;
}

// Empty when the text is empty or holds nothing but stress marks.
std::optional<char32_t> firstNonStressScalar(std::string_view phonemes) {
    std::size_t length = 0;
    for (std::size_t at = 0; at < phonemes.size(); at += length) {
        const char32_t scalar = g2ptext::decodeScalarAt(phonemes, at, length);
        if (!isStressMark(scalar)) return scalar;
    }
    return std::nullopt;
}

// Returns a byte offset, not a count of scalars. For "aˈ" (three bytes) the walk first lands on
// the mark at 1, passes it, and returns 0.
std::optional<std::size_t> lastNonStressIndex(std::string_view phonemes) {
    std::size_t end = phonemes.size();
    while (end > 0) {
        // Step back over continuation bytes to the start of the scalar.
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(phonemes[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        std::size_t length = 0;
        const char32_t scalar = g2ptext::decodeScalarAt(phonemes, start, length);
        if (!isStressMark(scalar)) return start;
        end = start;
    }
    return std::nullopt;
}

}  // namespace ombrisonic
