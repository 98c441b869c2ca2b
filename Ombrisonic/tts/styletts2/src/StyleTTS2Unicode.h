#pragma once
// ICU helpers of the StyleTTS2 front end (UTF-8 in and out).

#include <string>
#include <string_view>

namespace ombrisonic::styletts2 {

std::string nfc(std::string_view text);
// Properties of the cluster's first scalar.
bool startsWithWhitespace(std::string_view cluster);
bool startsWithLetterOrNumber(std::string_view cluster);
std::string trimWhitespaceAndNewlines(std::string_view text);

}  // namespace ombrisonic::styletts2
