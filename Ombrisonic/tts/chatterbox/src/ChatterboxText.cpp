/*
 * Unicode text helpers for the tokenizers, built on ICU. Text enters and leaves as UTF-8 and is
 * converted to ICU's UTF-16 strings or to whole code points in between, so characters are never
 * split at byte level. SplitPattern cuts text into regex matches, and mergeByRank joins symbols by
 * pair rank; the remaining functions are stateless conversions and clean-ups.
 */
#include "ChatterboxText.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <limits>
#include <stdexcept>

namespace ombrisonic::chatterbox_text {

// Holds the ICU pattern behind a pointer, which keeps ICU types out of the class's own
// declaration.
struct SplitPattern::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

// A pattern that does not compile throws here with ICU's error name, so matches can use the
// pattern without checking it again.
SplitPattern::SplitPattern(const std::string& pattern) : compiled_(std::make_unique<Compiled>()) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    compiled_->pattern.reset(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, parseError, status));
    if (U_FAILURE(status) || !compiled_->pattern) {
        throw std::runtime_error(std::string("invalid pattern: ") + u_errorName(status));
    }
}

// Defined here because destroying the unique_ptr needs the complete Compiled type.
SplitPattern::~SplitPattern() = default;

// Returns the matched pieces in order and drops the text between them. An ICU error ends the
// search quietly with whatever was found so far. The matcher refers to input rather than copying
// it, so input has to outlive it.
std::vector<std::string> SplitPattern::matches(std::string_view text) const {
    const auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    std::vector<std::string> found;
    if (U_FAILURE(status)) return found;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const auto start = matcher->start(status);
        const auto end = matcher->end(status);
        if (U_FAILURE(status)) break;
        std::string piece;
        // start and end count UTF-16 units, so they index input and not the UTF-8 text. The
        // temporary substring shares input's buffer and is converted at once.
        input.tempSubStringBetween(start, end).toUTF8String(piece);
        found.push_back(std::move(piece));
    }
    return found;
}

namespace {

// Malformed UTF-8 does not fail; ICU puts U+FFFD in its place.
icu::UnicodeString chatterboxTextUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string chatterboxTextUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::u32string scalars(std::string_view text) {
    const auto unicode = chatterboxTextUnicode(text);
    std::u32string out;
    out.reserve(static_cast<std::size_t>(unicode.length()));
    // Steps by code point: a character outside the basic plane, such as U+1F600, fills two UTF-16
    // units, so i moves on by 2 and one scalar is stored.
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
    return out;
}

std::string utf8(std::u32string_view scalars) {
    icu::UnicodeString unicode;
    for (const char32_t c : scalars) unicode.append(static_cast<UChar32>(c));
    return chatterboxTextUtf8(unicode);
}

// The root locale makes the result independent of the host's language; under Turkish rules "I"
// would lowercase to a dotless i.
std::string lowercased(std::string_view text) {
    return chatterboxTextUtf8(chatterboxTextUnicode(text).toLower(icu::Locale::getRoot()));
}

// Full case mapping can lengthen the text: "ß" becomes "SS".
std::string uppercased(std::string_view text) {
    return chatterboxTextUtf8(chatterboxTextUnicode(text).toUpper(icu::Locale::getRoot()));
}

// Compatibility decomposition splits accents and ligatures: "é" becomes "e" plus U+0301, and the
// single "ﬁ" character becomes "f" and "i". If ICU reports an error, the text comes back
// unchanged.
std::string nfkd(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status) || normalizer == nullptr) return std::string(text);
    const auto normalized = normalizer->normalize(chatterboxTextUnicode(text), status);
    if (U_FAILURE(status)) return std::string(text);
    return chatterboxTextUtf8(normalized);
}

bool isLowercase(char32_t scalar) { return u_isULowercase(static_cast<UChar32>(scalar)) != 0; }

// Tests the Unicode White_Space property, which also covers the no-break space U+00A0.
bool isWhiteSpace(char32_t scalar) { return u_isUWhiteSpace(static_cast<UChar32>(scalar)) != 0; }

// Splits at separators and joins the pieces with single spaces, so with a space as separator "  a
// b " becomes "a b". Text made of separators alone gives an empty string.
std::string collapseSeparators(std::string_view text, const std::function<bool(char32_t)>& isSeparator) {
    const auto all = scalars(text);
    std::u32string joined;
    std::u32string piece;
    const auto flush = [&] {
        // An empty piece means a leading or repeated separator; returning here is what stops it
        // from adding a space.
        if (piece.empty()) return;
        if (!joined.empty()) joined.push_back(U' ');
        joined += piece;
        piece.clear();
    };
    for (const char32_t c : all) {
        if (isSeparator(c)) {
            flush();
        } else {
            piece.push_back(c);
        }
    }
    // The last piece has no separator after it, so it would be lost without this call.
    flush();
    return utf8(joined);
}

// Works left to right without overlap and never rescans inserted text: replacing "aa" with "b" in
// "aaa" gives "ba". An empty find returns the text as is, since it would match at every position
// without advancing.
std::string replaceAll(std::string text, std::string_view find, std::string_view with) {
    if (find.empty()) return text;
    std::string out;
    std::size_t from = 0;
    for (auto at = text.find(find); at != std::string::npos; at = text.find(find, from)) {
        out.append(text, from, at - from);
        out += with;
        from = at + find.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

// Byte-pair merging: joins the adjacent pair with the lowest rank, then scans again, because a
// merge creates new pairs. With "l o" at rank 0 and "lo w" at rank 1, "l", "o", "w" becomes "lo",
// "w" and then "low". It ends when no pair has a rank or one symbol is left.
std::vector<std::string> mergeByRank(std::vector<std::string> symbols, const MergeRanks& ranks) {
    std::string key;
    while (symbols.size() >= 2) {
        std::size_t best = 0;
        std::int64_t bestRank = std::numeric_limits<std::int64_t>::max();
        bool found = false;
        for (std::size_t i = 1; i < symbols.size(); ++i) {
            key.assign(symbols[i - 1]);
            key.push_back(' ');
            key += symbols[i];
            const auto rank = ranks.find(key);
            // The strict comparison keeps the leftmost pair on equal ranks, and just that one
            // occurrence is merged per pass.
            if (rank != ranks.end() && (!found || rank->second < bestRank)) {
                best = i;
                bestRank = rank->second;
                found = true;
            }
        }
        if (!found) break;
        // The right symbol is appended before it is erased, because erasing shifts the later
        // symbols down over it.
        symbols[best - 1] += symbols[best];
        symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return symbols;
}

}  // namespace ombrisonic::chatterbox_text
