#pragma once
// One word pair learned from a user's edit of a delivered transcript, and the
// diff that finds them. A plain value; diffCorrections is pure and thread-safe.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace talvero {

struct LearnedCorrection {
    std::string term;         // the word as delivered, end punctuation removed
    std::string replacement;  // the word as the user edited it, end punctuation removed
    bool casingOnly = false;  // never set by diffCorrections, which skips case-only pairs

    friend bool operator==(const LearnedCorrection&, const LearnedCorrection&) = default;
};

// Plausible misrecognitions between two texts with the same number of words
// (letters or digits, then letters, digits, apostrophes and hyphens), compared
// position by position: both words at least 3 characters with a letter, not
// equal ignoring case, edit distance of the lower-cased forms at most 2,
// lengths within 2, the same first character ignoring case, each lower-cased
// pair once. At most `limit` pairs (none when limit <= 0). Never throws.
std::vector<LearnedCorrection> diffCorrections(std::string_view delivered, std::string_view edited, int limit);

}  // namespace talvero

template <>
struct std::hash<talvero::LearnedCorrection> {
    std::size_t operator()(const talvero::LearnedCorrection& correction) const noexcept {
        const std::size_t term = std::hash<std::string>{}(correction.term);
        const std::size_t replacement = std::hash<std::string>{}(correction.replacement);
        return (term * 31 + replacement) * 31 + (correction.casingOnly ? 1 : 0);
    }
};
