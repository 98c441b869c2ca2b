#include "CleanupSteps.h"
#include "TextPatterns.h"
#include "UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

namespace talvero::detail {
namespace {

struct FillerPhrase {
    std::u16string_view text;
    std::unique_ptr<icu::RegexPattern> pattern;
};

struct CleanupPatterns {
    std::vector<FillerPhrase> fillerPhrases;
    std::vector<std::u16string> fillerWords;
    std::array<bool, 128> fillerHeads{};  // the ASCII first letters of the fillers
    std::unique_ptr<icu::RegexPattern> repeatedWord;

    CleanupPatterns() {
        for (std::u16string_view phrase : {u"you know", u"i mean", u"sort of", u"kind of"}) {
            const icu::UnicodeString text(phrase.data(), static_cast<int32_t>(phrase.size()));
            fillerPhrases.push_back(FillerPhrase{
                phrase, compilePattern(u"\\b" + literalPattern(text) + u"\\b[,]?\\s*", /*caseInsensitive=*/true)});
        }
        for (const char16_t* word : {u"um", u"umm", u"uh", u"uhh", u"erm", u"er", u"hmm", u"mmm", u"uh-huh", u"eh",
                                     u"ähm", u"äh", u"ähem", u"öhm", u"mhm"}) {
            fillerWords.emplace_back(word);
            if (word[0] < 0x80) fillerHeads[word[0]] = true;
        }
        repeatedWord = compilePattern(u"\\b([\\p{L}\\p{N}']+)(?:\\s+\\1\\b)+", true);
    }
};

const CleanupPatterns& cleanupPatterns() {
    static const CleanupPatterns patterns;
    return patterns;
}

icu::UnicodeString unicode(const std::u16string& units) {
    return icu::UnicodeString(units.data(), static_cast<int32_t>(units.size()));
}

bool isFillerKey(std::u16string_view key) {
    for (const auto& filler : cleanupPatterns().fillerWords) {
        if (key == filler) return true;
    }
    return false;
}

// Whether text[start, end), trimmed of punctuation and white space and
// lower-cased, is a filler word. Plain ASCII pieces are judged in place.
bool isFillerWord(std::u16string_view text, std::size_t start, std::size_t end) {
    const auto drop = [](UChar32 c) { return isPunctuation(c) || isWhiteSpace(c); };
    while (start < end) {
        std::size_t next = 0;
        if (!drop(codePointAt(text, start, next))) break;
        start = next;
    }
    while (end > start) {
        std::size_t previous = end;
        UChar32 c = 0;
        U16_PREV(text.data(), 0, previous, c);
        if (!drop(c)) break;
        end = previous;
    }
    constexpr std::size_t kLongestAsciiFiller = 6;  // "uh-huh"
    char16_t lower[kLongestAsciiFiller];
    bool ascii = true;
    for (std::size_t i = start; i < end && ascii; ++i) ascii = text[i] < 0x80;
    if (!ascii) {
        const icu::UnicodeString piece(text.data() + start, static_cast<int32_t>(end - start));
        return isFillerKey(view(lowercased(piece)));
    }
    if (end - start > kLongestAsciiFiller) return false;
    if (start == end) return false;
    const char16_t head = text[start];
    const char16_t lowerHead = (head >= u'A' && head <= u'Z') ? static_cast<char16_t>(head + 32) : head;
    if (!cleanupPatterns().fillerHeads[lowerHead]) return false;
    for (std::size_t i = start; i < end; ++i) {
        const char16_t unit = text[i];
        lower[i - start] = (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
    }
    return isFillerKey(std::u16string_view(lower, end - start));
}

bool isSingleUnit(const icu::UnicodeString& text, int32_t start, int32_t end, char16_t unit) {
    return end - start == 1 && text.charAt(start) == unit;
}

bool isRepeatableCharacter(UChar32 c) {
    if (c < 0x80) return c == u'\'' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9');
    return u_isalpha(c) || (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
}

// Where a repeat may begin: a word whose run of letters, digits and
// apostrophes is followed by spacing and then a word with the same first
// character (compared in ASCII lower case; anything else is always tried).
int32_t nextRepeatStart(const icu::UnicodeString& text, int32_t from) {
    const std::u16string_view units = view(text);
    std::size_t at = static_cast<std::size_t>(from);
    bool previousIsWord = at > 0 && isCertainlyWordCharacter(codePointBefore(units, at));
    while (at < units.size()) {
        std::size_t next = at + 1;
        const UChar32 first = units[at] < 0x80 ? UChar32{units[at]} : codePointAt(units, at, next);
        const bool isWord = isCertainlyWordCharacter(first);
        const bool mayStart = isRepeatableCharacter(first) && !(previousIsWord && isWord);
        previousIsWord = isWord;
        const std::size_t here = at;
        at = next;
        if (!mayStart) continue;
        std::size_t end = here;
        UChar32 after = U_SENTINEL;
        while (end < units.size()) {
            std::size_t following = end + 1;
            after = units[end] < 0x80 ? UChar32{units[end]} : codePointAt(units, end, following);
            if (!isRepeatableCharacter(after)) break;
            end = following;
        }
        if (end >= units.size() || !mayBePatternSpace(after)) continue;
        std::size_t second = end;
        UChar32 secondFirst = U_SENTINEL;
        while (second < units.size()) {
            std::size_t following = second + 1;
            secondFirst = units[second] < 0x80 ? UChar32{units[second]} : codePointAt(units, second, following);
            if (!mayBePatternSpace(secondFirst)) break;
            second = following;
        }
        if (second >= units.size()) continue;
        if (first >= 0x80 || secondFirst >= 0x80 || (first | 0x20) == (secondFirst | 0x20)) {
            return static_cast<int32_t>(here);
        }
    }
    return -1;
}

bool isAsciiRepeatable(char16_t unit) {
    return ((unit | 0x20) >= u'a' && (unit | 0x20) <= u'z') || (unit >= u'0' && unit <= u'9') || unit == u'\'';
}

bool isAsciiSpace(char16_t unit) { return (unit >= 0x09 && unit <= 0x0D) || unit == u' '; }

// The end of the word a repeat begins with: its run of ASCII letters, digits and apostrophes.
std::size_t asciiRepeatableEnd(std::u16string_view units, std::size_t at) {
    while (at < units.size() && units[at] < 0x80 && isAsciiRepeatable(units[at])) ++at;
    return at;
}

// The repeat pattern "\b([\p{L}\p{N}']+)(?:\s+\1\b)+" decided by hand where
// everything it looks at is ASCII: the group is the whole run of letters,
// digits and apostrophes (it must be followed by white space), each repeat is
// all the white space, the same run in any ASCII case, and a word boundary
// (between a letter, digit or "_" and anything else). Anything non-ASCII on
// the way leaves the try to the pattern.
std::optional<int32_t> asciiRepeat(const icu::UnicodeString& text, int32_t from) {
    const std::u16string_view units = view(text);
    const auto at = static_cast<std::size_t>(from);
    if (at >= units.size() || units[at] >= 0x80 || (at > 0 && units[at - 1] >= 0x80)) return std::nullopt;
    const bool previousIsWord = at > 0 && isAsciiWordUnit(units[at - 1]);
    if (!isAsciiRepeatable(units[at])) return -1;
    if (previousIsWord == isAsciiWordUnit(units[at])) return -1;  // no word boundary before the word
    const std::size_t groupEnd = asciiRepeatableEnd(units, at);
    const std::size_t length = groupEnd - at;
    // A non-ASCII unit may fold to several ("ß" to "ss"), so a shorter rest is not yet a mismatch.
    const auto same = [&](std::size_t place) -> std::optional<bool> {
        for (std::size_t k = 0; k < length; ++k) {
            if (place + k >= units.size()) return false;
            const char16_t unit = units[place + k];
            if (unit >= 0x80) return std::nullopt;
            const char16_t want = units[at + k];
            if (unit != want && !(((unit | 0x20) >= u'a' && (unit | 0x20) <= u'z') && (unit | 0x20) == (want | 0x20))) {
                return false;
            }
        }
        return true;
    };
    std::size_t matchEnd = 0;
    std::size_t position = groupEnd;
    while (true) {
        std::size_t word = position;
        while (word < units.size() && units[word] < 0x80 && isAsciiSpace(units[word])) ++word;
        if (word < units.size() && units[word] >= 0x80) return std::nullopt;
        if (word == position) break;
        const auto matches = same(word);
        if (!matches) return std::nullopt;
        if (!*matches) break;
        const std::size_t end = word + length;
        if (end < units.size() && units[end] >= 0x80) return std::nullopt;
        const bool boundary = isAsciiWordUnit(units[end - 1]) != (end < units.size() && isAsciiWordUnit(units[end]));
        if (!boundary) break;
        matchEnd = end;
        position = end;
    }
    return matchEnd == 0 ? -1 : static_cast<int32_t>(matchEnd);
}

void appendGroupOne(const icu::RegexMatcher& match, icu::UnicodeString& out) {
    UErrorCode status = U_ZERO_ERROR;
    const int64_t start = match.start64(1, status);
    const int64_t end = match.end64(1, status);
    if (U_SUCCESS(status) && start >= 0) {
        out.append(match.input(), static_cast<int32_t>(start), static_cast<int32_t>(end - start));
    }
}

}  // namespace

icu::UnicodeString removeFillers(const icu::UnicodeString& text) {
    icu::UnicodeString result = text;
    for (const auto& phrase : cleanupPatterns().fillerPhrases) {
        const auto starts = [&phrase](const icu::UnicodeString& input, int32_t from) {
            return nextAsciiLiteralStart(input, from, phrase.text);
        };
        auto removed = replaceAllWhere(phrase.pattern.get(), result, starts,
                                       [](const icu::RegexMatcher&, icu::UnicodeString&) {});
        if (removed) result = std::move(*removed);
    }
    // Split at single spaces, keeping empty pieces so that runs of spaces
    // survive the join. Kept pieces that follow on in the text are copied as
    // one run, into room for the whole text.
    const std::u16string_view units = view(result);
    std::u16string kept(units.size(), u'\0');
    std::size_t length = 0;
    std::size_t runStart = 0;  // text waiting to be copied
    std::size_t runEnd = 0;
    const auto flush = [&] {
        std::copy(units.begin() + static_cast<std::ptrdiff_t>(runStart), units.begin() + static_cast<std::ptrdiff_t>(runEnd),
                  kept.begin() + static_cast<std::ptrdiff_t>(length));
        length += runEnd - runStart;
        runStart = runEnd = 0;
    };
    bool first = true;
    bool previousKept = false;
    for (std::size_t start = 0; start <= units.size();) {
        std::size_t space = units.find(u' ', start);
        if (space == std::u16string_view::npos) space = units.size();
        const bool keep = !isFillerWord(units, start, space);
        if (keep && previousKept) {
            runEnd = space;  // the one space before this piece and the piece follow on
        } else if (keep) {
            flush();
            if (!first) kept[length++] = u' ';
            runStart = start;
            runEnd = space;
        }
        first = first && !keep;
        previousKept = keep;
        start = space + 1;
    }
    flush();
    return icu::UnicodeString(kept.data(), static_cast<int32_t>(length));
}

icu::UnicodeString collapseRepeatedWords(const icu::UnicodeString& text) {
    const auto groupOne = [](const icu::UnicodeString& input, int32_t start, int32_t, icu::UnicodeString& out) {
        const auto end = asciiRepeatableEnd(view(input), static_cast<std::size_t>(start));
        out.append(input, start, static_cast<int32_t>(end) - start);
    };
    auto collapsed = replaceAllWhere(cleanupPatterns().repeatedWord.get(), text, nextRepeatStart, appendGroupOne,
                                     asciiRepeat, groupOne);
    return collapsed ? std::move(*collapsed) : text;
}

icu::UnicodeString collapseWhitespace(const icu::UnicodeString& text) {
    // In one pass and in this order: runs of tabs and spaces become one
    // space, spaces next to a line break go, three or more line breaks
    // become two.
    // Written by index into room for the whole input: the text only shrinks.
    const std::u16string_view in = view(text);
    std::u16string buffer(in.size(), u'\0');
    char16_t* const out = buffer.data();
    std::size_t length = 0;
    std::size_t newlines = 0;  // line breaks just written
    for (std::size_t i = 0; i < in.size();) {
        const char16_t unit = in[i];
        if (unit == u' ' || unit == u'\t') {
            while (i < in.size() && (in[i] == u' ' || in[i] == u'\t')) ++i;
            if (newlines == 0) out[length++] = u' ';
            continue;
        }
        if (unit == u'\n') {
            if (newlines == 0) {
                while (length > 0 && out[length - 1] == u' ') --length;
            }
            if (newlines < 2) out[length++] = u'\n';
            ++newlines;
            ++i;
            continue;
        }
        newlines = 0;
        out[length++] = unit;
        ++i;
    }
    // Trimmed here, so the text is copied once more only.
    std::size_t first = 0;
    std::size_t last = length;
    while (first < last) {
        std::size_t next = first;
        UChar32 c = 0;
        U16_NEXT(out, next, last, c);
        if (!isWhiteSpace(c)) break;
        first = next;
    }
    while (last > first) {
        std::size_t previous = last;
        UChar32 c = 0;
        U16_PREV(out, first, previous, c);
        if (!isWhiteSpace(c)) break;
        last = previous;
    }
    return icu::UnicodeString(out + first, static_cast<int32_t>(last - first));
}

icu::UnicodeString capitalizeSentences(const icu::UnicodeString& text) {
    const std::u16string_view units = view(text);
    // Written by index into room for the input, grown only when an upper case is longer.
    std::u16string result(units.size(), u'\0');
    std::size_t written = 0;
    const auto put = [&](std::u16string_view piece) {
        if (written + piece.size() > result.size()) result.resize(std::max(result.size() * 2, written + piece.size()));
        std::copy(piece.begin(), piece.end(), result.begin() + static_cast<std::ptrdiff_t>(written));
        written += piece.size();
    };
    const int32_t length = text.length();
    // Two ASCII characters always have a grapheme break between them, but for
    // CR LF; the break iterator is asked only elsewhere.
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    bool iteratorSet = false;
    const auto graphemeEnd = [&](int32_t start) {
        const char16_t unit = text.charAt(start);
        const char16_t next = start + 1 < length ? text.charAt(start + 1) : u'\0';
        if (unit < 0x80 && (start + 1 == length || next < 0x80)) {
            return (unit == u'\r' && next == u'\n') ? start + 2 : start + 1;
        }
        if (!breaks) return text.moveIndex32(start, 1);
        if (!iteratorSet) {
            breaks->setText(text);
            iteratorSet = true;
        }
        const int32_t end = breaks->following(start);
        return end == icu::BreakIterator::DONE ? length : end;
    };
    bool capitalizeNext = true;
    for (int32_t start = 0; start < length;) {
        // An ASCII unit followed by ASCII (but CR LF) is a character of its own.
        const char16_t unit = units[static_cast<std::size_t>(start)];
        const char16_t next = start + 1 < length ? units[static_cast<std::size_t>(start) + 1] : u'\0';
        if (unit < 0x80 && next < 0x80 && unit != u'\r') {
            if (capitalizeNext && (unit | 0x20) >= u'a' && (unit | 0x20) <= u'z') {
                if (written == result.size()) result.resize(result.size() * 2 + 1);
                result[written++] = unit >= u'a' ? static_cast<char16_t>(unit - 32) : unit;
                capitalizeNext = false;
            } else {
                if (written == result.size()) result.resize(result.size() * 2 + 1);
                result[written++] = unit;
                if (unit == u'.' || unit == u'!' || unit == u'?' || (unit >= 0x0A && unit <= 0x0D)) {
                    capitalizeNext = true;
                }
            }
            ++start;
            continue;
        }
        const int32_t end = graphemeEnd(start);
        const UChar32 first = text.char32At(start);
        if (capitalizeNext && isLetter(first)) {
            if (end - start == 1 && first >= u'a' && first <= u'z') {
                const char16_t upper = static_cast<char16_t>(first - 32);
                put(std::u16string_view(&upper, 1));
            } else {
                put(view(uppercased(substring(text, start, end))));
            }
            capitalizeNext = false;
            start = end;
            continue;
        }
        put(units.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        if (isSingleUnit(text, start, end, u'.') || isSingleUnit(text, start, end, u'!') ||
            isSingleUnit(text, start, end, u'?') || isNewline(first)) {
            capitalizeNext = true;
        }
        start = end;
    }
    result.resize(written);
    return unicode(result);
}

icu::UnicodeString ensureTerminalPunctuation(const icu::UnicodeString& text) {
    if (text.isEmpty()) return text;
    const auto boundaries = graphemeBoundaries(text);
    const int32_t start = boundaries[boundaries.size() - 2];
    const int32_t end = boundaries.back();
    for (char16_t mark : {u'.', u'!', u'?', u'…'}) {
        if (isSingleUnit(text, start, end, mark)) return text;
    }
    icu::UnicodeString result = text;
    return result.append(u'.');
}

icu::UnicodeString addParagraphs(const icu::UnicodeString& text) {
    // A sentence mark followed by white space ends its line (the marks and
    // White_Space are what the pattern "([.!?…])\s+" meant).
    const std::u16string_view units = view(text);
    // Written by index into room for the whole input: a run of spaces becomes one line break.
    std::u16string lines(units.size(), u'\0');
    std::size_t length = 0;
    for (std::size_t i = 0; i < units.size();) {
        const char16_t unit = units[i];
        lines[length++] = unit;
        ++i;
        const bool mark = unit == u'.' || unit == u'!' || unit == u'?' || unit == u'…';
        if (!mark || i >= units.size() || !isWhiteSpace(units[i])) continue;
        while (i < units.size() && isWhiteSpace(units[i])) ++i;
        lines[length++] = u'\n';
    }
    lines.resize(length);
    // The lines, trimmed of white space other than line breaks; the empty ones go.
    const auto drop = [](UChar32 c) { return isWhiteSpace(c) && !isNewline(c); };
    std::vector<std::pair<std::size_t, std::size_t>> sentences;  // [start, end) in `lines`
    std::size_t kept = 0;
    for (std::size_t start = 0; start <= lines.size();) {
        std::size_t lineBreak = lines.find(u'\n', start);
        if (lineBreak == std::u16string::npos) lineBreak = lines.size();
        std::size_t first = start;
        std::size_t last = lineBreak;
        while (first < last) {
            std::size_t next = first;
            UChar32 c = 0;
            U16_NEXT(lines.data(), next, last, c);
            if (!drop(c)) break;
            first = next;
        }
        while (last > first) {
            std::size_t previous = last;
            UChar32 c = 0;
            U16_PREV(lines.data(), first, previous, c);
            if (!drop(c)) break;
            last = previous;
        }
        if (last > first) {
            sentences.emplace_back(first, last);
            kept += last - first;
        }
        start = lineBreak + 1;
    }
    if (sentences.size() <= 3) return text;
    std::u16string result;
    result.reserve(kept + 2 * sentences.size());
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        if (i > 0) result.push_back(u' ');
        if (i > 0 && i % 3 == 0) result.push_back(u'\n');
        result.append(lines, sentences[i].first, sentences[i].second - sentences[i].first);
    }
    return unicode(result);
}

}  // namespace talvero::detail
