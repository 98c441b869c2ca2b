#pragma once
// Text helpers the LuxTTS data readers share.

#include <string_view>
#include <vector>

namespace ombrisonic::luxtts_text {

// Lines end at an LF that does not follow a CR (a CR LF pair is one character
// to the files' writer, not a line end); empty lines are dropped.
std::vector<std::string_view> lines(std::string_view text);

// True when every byte sequence is a well-formed UTF-8 scalar.
bool isValidUtf8(std::string_view text);

}  // namespace ombrisonic::luxtts_text
