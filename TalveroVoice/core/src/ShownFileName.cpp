/*
 * Shortens long file names for display by replacing their middle with an ellipsis, cutting between
 * graphemes so no visible character is split.
 */
#include "talvero/ShownFileName.h"

#include "UnicodeText.h"

#include <algorithm>
#include <vector>

namespace talvero {

std::string shownFileName(std::string_view name) {
    const icu::UnicodeString text = detail::toUnicode(name);
    const std::vector<int32_t> boundaries = detail::graphemeBoundaries(text);
    const std::size_t count = boundaries.empty() ? 0 : boundaries.size() - 1;
    if (count <= longestShownFileName) return detail::toUtf8(text);
    // The extension stays whole when it is short: it says what the file is.
    std::size_t tail = 12;
    const int32_t dot = text.lastIndexOf(u'.');
    // A leading dot, as in ".profile", does not start an extension.
    if (dot > 0) {
        std::size_t fromDot = 0;
        while (fromDot < count && boundaries[count - fromDot - 1] >= dot) ++fromDot;
        // Six characters before the extension are kept too: ".markdown" has 9, so the tail is 15;
        // ".pdf" gives 10 and stays at 12.
        if (fromDot <= 16) tail = std::max<std::size_t>(fromDot + 6, tail);
    }
    // One place is reserved for the ellipsis.
    const std::size_t head = longestShownFileName - 1 - tail;
    return detail::toUtf8(detail::substring(text, 0, boundaries[head])) + "\u2026" +
           detail::toUtf8(detail::substring(text, boundaries[count - tail], text.length()));
}

std::string fileInMessage(std::string_view name, bool startsSentence) {
    if (name == sampleRecordingName) return startsSentence ? "The sample" : "the sample";
    return "\"" + shownFileName(name) + "\"";
}

}  // namespace talvero
