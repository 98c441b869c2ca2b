/*
 * Trims, compares and searches vocabulary text by Unicode rules: UTF-8 comes in, and ICU works on
 * it as UTF-16. Both trims share one routine and differ only in the test for what to strip. The
 * duplicate check folds case alike for every locale, while the search also composes accents and
 * follows the locale's rule for the letter i.
 */
#include "talvero/pages/VocabularyText.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace talvero::pages {

namespace {

// The tab is a control character, not a space separator, so it is named apart. No-break and
// ideographic spaces are separators and count as blanks.
bool isVocabularyBlank(UChar32 c) { return c == u'\t' || u_charType(c) == U_SPACE_SEPARATOR; }

bool isVocabularyWhitespace(UChar32 c) {
    switch (c) {
        // None of these line and paragraph breaks is a space separator, so isVocabularyBlank would
        // not catch them.
        case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
            return true;
        default:
            return isVocabularyBlank(c);
    }
}

std::string trimVocabularyText(std::string_view text, bool (*strip)(UChar32)) {
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    int32_t start = 0;
    int32_t end = unicode.length();
    while (start < end && strip(unicode.char32At(start))) start = unicode.moveIndex32(start, 1);
    // Steps go by whole code points, so a surrogate pair is never split. Inner blanks stay: " a b
    // " becomes "a b". Text made only of stripped characters ends with start equal to end and
    // gives an empty string.
    while (end > start) {
        const int32_t previous = unicode.moveIndex32(end, -1);
        if (!strip(unicode.char32At(previous))) break;
        end = previous;
    }
    std::string out;
    unicode.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

icu::UnicodeString vocabularyUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

icu::UnicodeString vocabularyNfc(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString out = nfc->normalize(text, status);
    return U_SUCCESS(status) ? out : text;
}

}  // namespace

std::string trimmedWhitespaceAndNewlines(std::string_view text) { return trimVocabularyText(text, isVocabularyWhitespace); }

std::string trimmedBlanks(std::string_view text) { return trimVocabularyText(text, isVocabularyBlank); }

bool sameTermIgnoringCase(std::string_view a, std::string_view b) {
    icu::UnicodeString left = vocabularyUnicode(a);
    icu::UnicodeString right = vocabularyUnicode(b);
    // Full case folding can change the length, so "Straße" equals "STRASSE".
    return left.foldCase(U_FOLD_CASE_DEFAULT) == right.foldCase(U_FOLD_CASE_DEFAULT);
}

bool termMatchesSearch(std::string_view term, std::string_view search, const std::string& locale) {
    if (search.empty()) return true;
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    const std::string language = chosen.getLanguage();
    // In Turkish and Azerbaijani "I" pairs with dotless "ı" and "İ" with "i"; the default folding
    // would pair "I" with "i".
    const uint32_t options = (language == "tr" || language == "az") ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    // Composing both sides lets "é" typed as one character match "e" followed by a combining
    // accent.
    icu::UnicodeString haystack = vocabularyNfc(vocabularyUnicode(term));
    icu::UnicodeString needle = vocabularyNfc(vocabularyUnicode(search));
    haystack.foldCase(options);
    needle.foldCase(options);
    return haystack.indexOf(needle) >= 0;
}

}  // namespace talvero::pages
