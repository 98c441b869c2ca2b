#pragma once
// Turns text marked up with phoneme, sub and say-as elements into plain text
// for synthesis plus per-word phoneme overrides. Never fails; everything it
// does not recognize stays verbatim. Stateless; thread-safe.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

struct TtsPhoneticOverride {
    // Words ending before the element, counted on the text as it stood when
    // the element was handled (earlier markup still in place).
    std::int64_t wordIndex = 0;
    std::vector<std::string> tokens;        // the phoneme string split at spaces
    std::vector<std::string> scalarTokens;  // one entry per Unicode scalar of it, spaces included
    std::string raw;                        // the ph attribute as written
    std::string word;                       // the element's content, trimmed of spaces and tabs
    bool operator==(const TtsPhoneticOverride&) const = default;
};

struct SSMLProcessingResult {
    std::string text;
    std::vector<TtsPhoneticOverride> phoneticOverrides;  // by wordIndex, ascending
};

namespace SSMLProcessor {

SSMLProcessingResult process(std::string_view text);

// Words that end before the character position (grapheme clusters); a word
// running up to it is not counted.
std::int64_t wordIndexBefore(std::string_view text, std::size_t position);

// Trimmed of spaces and tabs; split at spaces when one is left, else one token.
std::vector<std::string> phonemeTokens(std::string_view ph);

}  // namespace SSMLProcessor
}  // namespace ombrisonic
