#pragma once
// Character-level helpers of the LuxTTS converter: characters are extended
// grapheme clusters, classified by their first scalar; case mappings are the
// full Unicode ones.

#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::luxtts_g2p_text {

std::vector<std::string> characters(std::string_view text);
std::string lower(std::string_view text);
std::string upper(std::string_view text);
// The first scalar has the Alphabetic property.
bool isLetter(std::string_view character);
bool isUpper(std::string_view character);
bool isLower(std::string_view character);
// "’" made "'".
std::string plainApostrophes(std::string_view text);

}  // namespace ombrisonic::luxtts_g2p_text
