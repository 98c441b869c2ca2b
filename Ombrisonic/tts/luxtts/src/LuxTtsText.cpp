/*
 * Cuts text into lines as views into the caller's buffer, so that buffer must outlive them, and
 * checks that bytes are well-formed UTF-8.
 */
#include "LuxTtsText.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace ombrisonic::luxtts_text {

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a\r\nb\nc" gives two lines, "a\r\nb" and "c".
        if (text[i] != '\n' || (i > 0 && text[i - 1] == '\r')) continue;
        if (i > start) out.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    // A last line needs no closing LF.
    if (text.size() > start) out.push_back(text.substr(start));
    return out;
}

bool isValidUtf8(std::string_view text) {
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace ombrisonic::luxtts_text
