/*
 * Counts words as runs of characters that are not white space, so punctuation does not split:
 * "well-known fact" is two. Pure ASCII is scanned by bytes; other text is walked by ICU character
 * clusters with the same rule.
 */
#include "talvero/WordCount.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace talvero {

namespace {

// 0x09 to 0x0D run from tab to carriage return. With the space they are the ASCII part of Unicode
// White_Space, so both counting paths agree.
bool separatesAsciiWords(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

std::int64_t countAsciiWords(std::string_view text) {
    std::int64_t words = 0;
    bool inWord = false;
    for (const char c : text) {
        const bool space = separatesAsciiWords(static_cast<unsigned char>(c));
        // A word is counted where it starts, so " a  b" gives 2 and blank text 0.
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

icu::BreakIterator& characterBreaks() {
    // One per thread: break iterators hold the text they walk.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    return *iterator;
}

}  // namespace

std::int64_t countWords(std::string_view text) {
    bool ascii = true;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Without combining marks every ASCII character is its own cluster (CR LF
    // is one, but both are spaces), so bytes decide.
    if (ascii) return countAsciiWords(text);

    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::BreakIterator& breaks = characterBreaks();
    breaks.setText(unicode);
    std::int64_t words = 0;
    bool inWord = false;
    for (int32_t start = breaks.first(), end = breaks.next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks.next()) {
        // The first code point decides for the whole cluster; combining marks after it start no
        // word.
        const bool space = u_isUWhiteSpace(unicode.char32At(start)) != 0;
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

}  // namespace talvero
