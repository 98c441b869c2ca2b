#pragma once
// Small UTF-8 helpers of the vocabulary module (ICU underneath).

#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::vocabtext {

bool isValidUtf8(std::string_view text);
// Removes Unicode white space (new lines included) from both ends.
std::string trimWhitespace(std::string_view text);
// Removes space separators (Zs) and tabs from both ends; new lines stay.
std::string trimSpacesAndTabs(std::string_view text);

// Unicode default lower-casing, no locale.
std::string lowercased(std::string_view text);
// The user-perceived characters (extended grapheme clusters) of the text.
std::vector<std::string> graphemeClusters(const std::string& text);

}  // namespace ombrisonic::vocabtext
