#pragma once
// Unicode helpers of the vocabulary rescorer (ICU underneath), with ASCII
// fast paths because the passes call them terms x words times.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::rescorertext {

using Scalar = std::int32_t;

// The user-perceived characters, each in composed (NFC) form so canonically
// equivalent characters compare equal.
std::vector<std::string> characters(std::string_view text);
std::size_t characterCount(std::string_view text);

std::vector<Scalar> scalars(std::string_view text);
void appendScalar(std::string& out, Scalar scalar);

std::string lowercased(std::string_view text);  // full Unicode lower-casing
std::string uppercased(std::string_view text);

bool isAlphanumericScalar(Scalar scalar);  // categories L, M, N
bool isLetterOrNumberScalar(Scalar scalar);  // categories L, N
bool isPunctuationScalar(Scalar scalar);  // category P
// The character's first scalar is a letter or a number.
bool isLetterOrNumberCharacter(std::string_view character);
bool isUppercaseCharacter(std::string_view character);
bool isLowercaseCharacter(std::string_view character);

// Every U+2019 replaced by an apostrophe.
std::string apostropheNormalized(std::string_view text);

// The letters and numbers of the text, in order.
std::string lettersAndNumbers(std::string_view text);

// Edit distance over characters.
std::size_t editDistance(std::string_view a, std::string_view b);

bool endsWith(std::string_view text, std::string_view suffix);
bool startsWith(std::string_view text, std::string_view prefix);
std::string joined(const std::vector<std::string>& parts, std::string_view separator);
// Split at single spaces, empty pieces dropped.
std::vector<std::string> splitOnSpaces(std::string_view text);
// The characters without the last n (whole characters).
std::string droppingLastCharacters(std::string_view text, std::size_t n);
std::string formatFixed(double value, int decimals);
// Shortest decimal that reads back exactly, always with a fraction ("3.0").
std::string shortestDecimal(float value);
std::string shortestDecimal(double value);

}  // namespace ombrisonic::rescorertext
