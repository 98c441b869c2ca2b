#include "talvero/ShownFileName.h"

#include "UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace talvero {

namespace {

// Where each grapheme cluster of `text` starts, and its length at the end.
std::vector<int32_t> clusterBoundaries(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::vector<int32_t> boundaries;
    if (U_FAILURE(status) || !clusters) {
        for (int32_t i = 0;; i = text.moveIndex32(i, 1)) {
            boundaries.push_back(i);
            if (i >= text.length()) break;
        }
        return boundaries;
    }
    clusters->setText(text);
    for (int32_t at = clusters->first(); at != icu::BreakIterator::DONE; at = clusters->next()) boundaries.push_back(at);
    return boundaries;
}

}  // namespace

std::string shownFileName(std::string_view name) {
    const icu::UnicodeString text = detail::toUnicode(name);
    const std::vector<int32_t> boundaries = clusterBoundaries(text);
    const std::size_t count = boundaries.empty() ? 0 : boundaries.size() - 1;
    if (count <= longestShownFileName) return detail::toUtf8(text);
    // The extension stays whole when it is short: it says what the file is.
    std::size_t tail = 12;
    const int32_t dot = text.lastIndexOf(u'.');
    if (dot > 0) {
        std::size_t fromDot = 0;
        while (fromDot < count && boundaries[count - fromDot - 1] >= dot) ++fromDot;
        if (fromDot <= 16) tail = std::max<std::size_t>(fromDot + 6, tail);
    }
    const std::size_t head = longestShownFileName - 1 - tail;
    return detail::toUtf8(detail::substring(text, 0, boundaries[head])) + "\u2026" +
           detail::toUtf8(detail::substring(text, boundaries[count - tail], text.length()));
}

}  // namespace talvero
