#pragma once
// Unicode helpers of the Morvane front end, over ICU: scalars, NFC, the
// character classes of the G2P and one-string lower-casing.

#include <string>
#include <string_view>

namespace ombrisonic::morvane_detail {

// Ill-formed UTF-8 reads as U+FFFD.
std::u32string scalarsOf(std::string_view text);
std::string utf8Of(std::u32string_view scalars);
std::string utf8Of(char32_t scalar);
// Canonical composition, as scalars.
std::u32string nfcScalars(std::string_view text);
// Full lower-casing in the root locale (one scalar may become several).
std::string lowercased(std::string_view text);

// Letters (Lu, Ll, Lt, Lm, Lo) and anything with a numeric type.
bool isWordScalar(char32_t c);
// General category Nd.
bool isDecimalDigit(char32_t c);
// White_Space or U+001C...U+001F.
bool isSpaceScalar(char32_t c);
// U+200B, U+200C, U+200D, U+FEFF.
bool isInvisibleScalar(char32_t c);
// Punctuation, symbols, separators and the invisible scalars.
bool isEdgeScalar(char32_t c);
// The digit's value in any script (0 when it has none).
int digitValue(char32_t c);

}  // namespace ombrisonic::morvane_detail
