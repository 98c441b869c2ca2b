/*
 * Converts text between UTF-8 and ICU's UTF-16 strings, and trims, case-maps, compares and splits
 * it in the ICU form. The UTF-8 overloads convert first and hand over to the UnicodeString ones.
 * Comparisons go through nfc, so a precomposed letter equals its letter-plus-accent spelling.
 * Apart from one break iterator per thread, nothing is kept between calls.
 */
#include "UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <array>
#include <cstdint>
#include <memory>

namespace talvero::detail {

icu::UnicodeString toUnicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString trimmed(const icu::UnicodeString& text) { return trimmedWhere(text, isWhiteSpace); }

std::string trimmedUtf8(std::string_view text) { return toUtf8(trimmed(toUnicode(text))); }

icu::UnicodeString lowercased(const icu::UnicodeString& text) {
    icu::UnicodeString copy(text);
    return copy.toLower(icu::Locale::getRoot());
}

icu::UnicodeString uppercased(const icu::UnicodeString& text) {
    icu::UnicodeString copy(text);
    return copy.toUpper(icu::Locale::getRoot());
}

icu::UnicodeString nfc(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    if (normalizer->isNormalized(text, status) && U_SUCCESS(status)) return text;
    // ICU calls return at once when handed a failed status, so an error from the check above is
    // cleared before normalizing is tried.
    status = U_ZERO_ERROR;
    icu::UnicodeString normalized = normalizer->normalize(text, status);
    return U_SUCCESS(status) ? normalized : text;
}

bool canonicallyEqual(const icu::UnicodeString& a, const icu::UnicodeString& b) { return a == b || nfc(a) == nfc(b); }

bool canonicallyEqual(std::string_view a, std::string_view b) {
    return a == b || canonicallyEqual(toUnicode(a), toUnicode(b));
}

icu::UnicodeString folded(const icu::UnicodeString& text) {
    icu::UnicodeString copy(text);
    return copy.foldCase();
}

bool equalIgnoringCase(const icu::UnicodeString& a, const icu::UnicodeString& b) {
    icu::UnicodeString left = nfc(a);
    icu::UnicodeString right = nfc(b);
    return left.foldCase() == right.foldCase();
}

std::vector<int32_t> graphemeBoundaries(const icu::UnicodeString& text) {
    std::vector<int32_t> boundaries{0};
    if (text.isEmpty()) return boundaries;
    UErrorCode status = U_ZERO_ERROR;
    // Creating an iterator is costly; one per thread, reused.
    thread_local std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without an iterator the boundaries fall between code points: "e" with U+0301 gives 0, 1, 2
    // instead of 0, 2.
    if (!breaks) {
        for (int32_t i = text.moveIndex32(0, 1); i <= text.length(); i = text.moveIndex32(i, 1)) {
            boundaries.push_back(i);
            // moveIndex32 stays at the length once there, so without this the loop would never
            // end.
            if (i == text.length()) break;
        }
        return boundaries;
    }
    // The iterator still stands where this thread's previous call left it, so it takes the new
    // text before any boundary is read.
    breaks->setText(text);
    breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
        boundaries.push_back(end);
    }
    return boundaries;
}

// The leading 0 is no cluster's end: boundaries 0, 2, 3 are two clusters, and the empty text has
// none.
std::size_t graphemeCount(const icu::UnicodeString& text) { return graphemeBoundaries(text).size() - 1; }

}  // namespace talvero::detail
