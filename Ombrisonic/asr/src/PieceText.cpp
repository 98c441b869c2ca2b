/*
 * Splits, classifies and rewrites UTF-8 text with ICU. scalarsOf decodes to code points, the two
 * scalar tests classify them and utf8Of encodes them again; trimWhiteSpace runs that whole path,
 * and characters falls back on it when ICU has no break data. lowercased and characters otherwise
 * go through ICU's UTF-16 strings. Lengths are passed to ICU as 32-bit signed numbers, so a text
 * must stay below 2 GiB.
 */
#include "PieceText.h"

#include <algorithm>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace ombrisonic::detail {

bool isPunctuationScalar(char32_t scalar) {
    switch (u_charType(static_cast<UChar32>(scalar))) {
        case U_CONNECTOR_PUNCTUATION:
        case U_DASH_PUNCTUATION:
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
            return true;
        default:
            return false;
    }
}

bool isWhiteSpaceScalar(char32_t scalar) {
    // The tab is a control character in Unicode, not a space separator, so it needs its own test.
    // A no-break space is a separator and does count.
    return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

std::vector<char32_t> scalarsOf(std::string_view text) {
    std::vector<char32_t> scalars;
    // A scalar takes at least one byte, so the byte count is an upper bound and the vector does
    // not grow in the loop.
    scalars.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        // Moves offset past at least one byte even on malformed input, so the loop ends, and sets
        // c negative there. The bytes 41 FF 42 give A, U+FFFD, B.
        U8_NEXT(bytes, offset, length, c);
        scalars.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return scalars;
}

std::string utf8Of(const std::vector<char32_t>& scalars) {
    std::string out;
    out.reserve(scalars.size());
    for (const char32_t c : scalars) {
        std::uint8_t buffer[4];
        std::int32_t length = 0;
        UBool error = false;
        U8_APPEND(buffer, length, 4, static_cast<UChar32>(c), error);
        // Surrogates and values above U+10FFFF have no UTF-8 form and are left out: 0x41, 0xD800,
        // 0x42 gives "AB".
        if (error) continue;
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    }
    return out;
}

std::string trimWhiteSpace(std::string_view text) {
    const std::vector<char32_t> scalars = scalarsOf(text);
    // The kept range is [first, last). Text that is all white space brings first up to last, and
    // the result is empty.
    std::size_t first = 0;
    std::size_t last = scalars.size();
    while (first < last && isWhiteSpaceScalar(scalars[first])) ++first;
    while (last > first && isWhiteSpaceScalar(scalars[last - 1])) --last;
    return utf8Of(std::vector<char32_t>(scalars.begin() + static_cast<std::ptrdiff_t>(first),
                                        scalars.begin() + static_cast<std::ptrdiff_t>(last)));
}

std::string lowercased(std::string_view text) {
    // ASCII has no context-dependent mappings: A-Z is all that changes.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iterator) {
        // Without break data every scalar stands alone.
        for (const char32_t c : scalarsOf(text)) out.push_back(utf8Of({c}));
        return out;
    }
    // The iterator works on this string in place, so unicode must stay alive and unchanged until
    // the loop is done.
    iterator->setText(unicode);
    std::int32_t start = iterator->first();
    // Boundaries are UTF-16 offsets, and each cluster runs from one to the next. For e, a
    // combining acute and x they are 0, 2 and 3, which gives two entries.
    for (std::int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
        std::string cluster;
        unicode.tempSubStringBetween(start, end).toUTF8String(cluster);
        out.push_back(std::move(cluster));
    }
    return out;
}

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    // An empty pattern would be found at each position without moving on, and the loop below would
    // not end.
    if (from.empty()) return std::string(text);
    std::size_t position = 0;
    while (true) {
        const std::size_t found = text.find(from, position);
        if (found == std::string_view::npos) break;
        out.append(text.substr(position, found - position));
        out.append(to);
        // The search goes on behind the match and never looks into the replacement. Replacing "aa"
        // by "b" in "aaa" gives "ba".
        position = found + from.size();
    }
    out.append(text.substr(position));
    return out;
}

}  // namespace ombrisonic::detail
