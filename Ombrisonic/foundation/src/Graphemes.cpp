/*
 * Splits text into grapheme clusters with ICU: UTF-8 is decoded to UTF-16, normalised to NFC, cut
 * at character boundaries and encoded back piece by piece. An "e" followed by U+0301 thus yields
 * the same single string as a precomposed "é".
 */
#include "Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <memory>

namespace ombrisonic::detail {

std::vector<std::string> nfcGraphemeClusters(std::string_view text) {
    std::vector<std::string> clusters;
    if (text.empty()) return clusters;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString normalized = U_SUCCESS(status) ? nfc->normalize(source, status) : source;
    // If normalisation fails, the text is still split, just without the guarantee that equivalent
    // characters compare equal.
    if (U_FAILURE(status)) normalized = source;

    // ICU calls do nothing when handed a failed status, so an earlier normalisation error must be
    // cleared first.
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) {
        // Without break rules, fall back to one cluster per code point.
        for (int32_t i = 0; i < normalized.length(); i = normalized.moveIndex32(i, 1)) {
            std::string piece;
            // moveIndex32 steps by code point, so a surrogate pair stays together in one piece.
            normalized.tempSubStringBetween(i, normalized.moveIndex32(i, 1)).toUTF8String(piece);
            clusters.push_back(std::move(piece));
        }
        return clusters;
    }
    breaks->setText(normalized);
    int32_t start = breaks->first();
    // next() returns the end of the current cluster, which is also the start of the following one.
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        std::string piece;
        normalized.tempSubStringBetween(start, end).toUTF8String(piece);
        clusters.push_back(std::move(piece));
    }
    return clusters;
}

}  // namespace ombrisonic::detail
