/*
 * Splits UTF-8 text into user-perceived characters with ICU, and counts code points directly on
 * the bytes. The two results differ when several code points form one character: "e" followed by
 * U+0301 is one cluster but two scalars.
 */
#include "ombrisonic/tts/frontend/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace ombrisonic {

std::vector<std::string> graphemeClusters(std::string_view text) {
    std::vector<std::string> clusters;
    if (text.empty()) return clusters;
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) {
        // Without break rules, one character per code point.
        for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
            std::string piece;
            source.tempSubStringBetween(i, source.moveIndex32(i, 1)).toUTF8String(piece);
            clusters.push_back(std::move(piece));
        }
        return clusters;
    }
    // The iterator reads source in place, so source must stay alive and unchanged during the loop.
    breaks->setText(source);
    int32_t start = breaks->first();
    // Each end becomes the next start, so the clusters cover the text without gaps.
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        std::string piece;
        source.tempSubStringBetween(start, end).toUTF8String(piece);
        clusters.push_back(std::move(piece));
    }
    return clusters;
}

std::size_t unicodeScalarCount(std::string_view text) {
    std::size_t count = 0;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c = 0;
        // An ill-formed sequence also moves i forward and counts as one.
        U8_NEXT(text.data(), i, length, c);
        ++count;
    }
    return count;
}

}  // namespace ombrisonic
