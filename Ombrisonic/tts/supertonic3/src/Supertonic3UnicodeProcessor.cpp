/*
 * Prepares text for the model in two separate stages: chunkText cuts long text into pieces, and
 * encode turns pieces into rows of ids with masks. Chunking goes from paragraphs to sentences,
 * comma clauses and words, moving down a level only when a piece exceeds the limit, and each level
 * appends to the same output vector so that reading order is kept. Encoding checks the language,
 * cleans the text and wraps it in language tags, then looks up each code point in indexer_.
 * Strings enter and leave as UTF-8, while the work is done on ICU's UTF-16 strings. The compiled
 * patterns are the one piece of state that calls share, and they are not modified once built.
 */
#include "ombrisonic/tts/supertonic3/Supertonic3UnicodeProcessor.h"

#include "ombrisonic/tts/frontend/Graphemes.h"
#include "ombrisonic/tts/supertonic3/Supertonic3Types.h"

#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <utility>

namespace ombrisonic {

namespace {

using icu::UnicodeString;

// Ill-formed UTF-8 does not fail here: ICU puts U+FFFD in its place.
UnicodeString st3Unicode(std::string_view text) {
    return UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string st3Utf8(const UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Accepts tabs and Unicode space separators but not line breaks, unlike the white-space test in
// st3TrimAll.
bool st3IsHorizontalSpace(UChar32 c) { return c == u'\t' || u_charType(c) == U_SPACE_SEPARATOR; }

template <typename Predicate>
UnicodeString st3Trim(const UnicodeString& text, Predicate isSpace) {
    // Both ends move by whole code points, so a surrogate pair is not cut in half. In "  ab "
    // start stops at 2 and end at 4; if all of the text is space, start reaches end and the result
    // is empty.
    std::int32_t start = 0;
    std::int32_t end = text.length();
    while (start < end && isSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
    while (end > start) {
        const std::int32_t previous = text.moveIndex32(end, -1);
        if (!isSpace(text.char32At(previous))) break;
        end = previous;
    }
    return UnicodeString(text, start, end - start);  // an owned copy, never an alias
}

UnicodeString st3TrimAll(const UnicodeString& text) {
    return st3Trim(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

std::string st3TrimAll(std::string_view text) { return st3Utf8(st3TrimAll(st3Unicode(text))); }

// Limits are compared with grapheme clusters, not bytes, so a length tested against maxLength must
// come from here and not from size().
std::int64_t st3Length(std::string_view text) { return static_cast<std::int64_t>(graphemeClusters(text).size()); }

const icu::RegexPattern& st3Pattern(int which) {
    // Compiled once, on first use. Each caller then makes its own matcher, since the matcher holds
    // the search position and the pattern does not.
    static const std::array<std::unique_ptr<icu::RegexPattern>, 3> patterns = [] {
        std::array<std::unique_ptr<icu::RegexPattern>, 3> compiled;
        const char16_t* sources[] = {u"\\n\\s*\\n", u"([.!?])\\s+", u"\\s+"};
        for (std::size_t i = 0; i < compiled.size(); ++i) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parse{};
            compiled[i].reset(icu::RegexPattern::compile(UnicodeString(sources[i]), 0, parse, status));
            if (U_FAILURE(status)) throw std::logic_error("bad built-in pattern");
        }
        return compiled;
    }();
    return *patterns[static_cast<std::size_t>(which)];
}

// These three values index the sources array in st3Pattern, so the two orders must change
// together.
constexpr int kParagraphBreak = 0;
constexpr int kSentenceEnd = 1;
constexpr int kWhitespaceRun = 2;

// The matcher refers to text without copying it: the string must outlive the matcher and stay
// unchanged while it is in use.
std::unique_ptr<icu::RegexMatcher> st3Matcher(int which, const UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(st3Pattern(which).matcher(text, status));
    if (U_FAILURE(status)) throw std::runtime_error("regular expression matcher failed");
    return matcher;
}

// Each entry includes its final period, because splitSentences compares it with a candidate that
// has its end mark put back. Matching is case-sensitive.
constexpr std::array<const char16_t*, 21> kAbbreviations{
    u"Dr.",   u"Mr.",  u"Mrs.", u"Ms.",  u"Prof.", u"Sr.",   u"Jr.", u"St.",  u"Ave.", u"Rd.", u"Blvd.",
    u"Dept.", u"Inc.", u"Ltd.", u"Co.",  u"Corp.", u"etc.",  u"vs.", u"i.e.", u"e.g.", u"Ph.D."};

// Both ends of a range are included.
constexpr std::array<std::pair<UChar32, UChar32>, 8> kRemovedRanges{{{0x1F680, 0x1F6FF},
                                                                     {0x1F700, 0x1F7FF},
                                                                     {0x1F800, 0x1F9FF},
                                                                     {0x1FA00, 0x1FAFF},
                                                                     {0x2600, 0x26FF},
                                                                     {0x1F300, 0x1F64F},
                                                                     {0x2700, 0x27BF},
                                                                     {0x1F1E6, 0x1F1FF}}};

// No replacement is itself a source in this table, so the order of the rows does not affect the
// result.
constexpr std::array<std::pair<char16_t, char16_t>, 17> kReplacements{{{0x2013, u'-'},
                                                                       {0x2011, u'-'},
                                                                       {0x2014, u'-'},
                                                                       {u'_', u' '},
                                                                       {0x201C, u'"'},
                                                                       {0x201D, u'"'},
                                                                       {0x2018, u'\''},
                                                                       {0x2019, u'\''},
                                                                       {0x00B4, u'\''},
                                                                       {u'`', u'\''},
                                                                       {u'[', u' '},
                                                                       {u']', u' '},
                                                                       {u'|', u' '},
                                                                       {u'/', u' '},
                                                                       {u'#', u' '},
                                                                       {0x2192, u' '},
                                                                       {0x2190, u' '}}};

constexpr std::array<char16_t, 5> kDeleted{0x2665, 0x2606, 0x2661, 0x00A9, u'\\'};

constexpr std::array<std::pair<const char16_t*, const char16_t*>, 3> kExpansions{
    {{u"@", u" at "}, {u"e.g.,", u"for example, "}, {u"i.e.,", u"that is, "}}};

constexpr std::array<char16_t, 7> kSpaceFixed{u',', u'.', u'!', u'?', u';', u':', u'\''};
constexpr std::array<char16_t, 3> kDoubled{u'"', u'\'', u'`'};

constexpr std::array<UChar32, 24> kClosing{u'.',   u'!',   u'?',   u';',   u':',   u',',   u'\'',
                                           u'"',   0x201C, 0x201D, 0x2018, 0x2019, u')',   u']',
                                           u'}',   0x2026, 0x3002, 0x300D, 0x300F, 0x3011, 0x3009,
                                           0x300B, 0x203A, 0x00BB};

// Follows Unicode numeric values, so it accepts more than the digits 0 to 9.
bool st3IsNumeric(UChar32 c) { return u_getNumericValue(c) != U_NO_NUMERIC_VALUE; }

// Sentence and clause packing: the same loop with its joiner and fallback.
template <typename Fallback>
void st3Pack(const std::vector<std::string>& pieces, std::int64_t maxLength, std::string_view joiner,
             std::vector<std::string>& out, Fallback fallback) {
    // Counted in bytes, which equals the character count because both joiners in use are ASCII.
    const auto joinerLength = static_cast<std::int64_t>(joiner.size());
    std::string current;
    for (const auto& raw : pieces) {
        const std::string piece = st3TrimAll(raw);
        if (piece.empty()) continue;
        const std::int64_t pieceLength = st3Length(piece);
        if (pieceLength > maxLength) {
            // Text gathered so far must go out before the fallback runs, since the fallback
            // appends to the same vector and would otherwise put later text first. With current
            // cleared, the next piece starts a new chunk.
            const std::string flushed = st3TrimAll(current);
            if (!flushed.empty()) out.push_back(flushed);
            current.clear();
            fallback(piece);
        } else if (!current.empty() && st3Length(current) + pieceLength + joinerLength > maxLength) {
            out.push_back(current);
            current = piece;
        } else {
            // The joiner counts towards the limit. With maxLength 20, a one-character joiner and
            // 12 characters gathered, a piece of 7 makes exactly 20 and is joined, while a piece
            // of 8 makes 21 and starts a new chunk.
            current = current.empty() ? piece : current + std::string(joiner) + piece;
        }
    }
    const std::string last = st3TrimAll(current);
    if (!last.empty()) out.push_back(last);
}

}  // namespace

// Cuts at each run of blank lines and drops the run; a single line break does not split. The tail
// is added after the loop, so the result has at least one piece, even for empty text.
std::vector<std::string> Supertonic3UnicodeProcessor::splitParagraphs(std::string_view text) {
    const UnicodeString unicode = st3Unicode(text);
    auto matcher = st3Matcher(kParagraphBreak, unicode);
    std::vector<std::string> pieces;
    std::int32_t start = 0;
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status) && U_SUCCESS(status)) {
        pieces.push_back(st3Utf8(unicode.tempSubStringBetween(start, matcher->start(status))));
        start = matcher->end(status);
    }
    pieces.push_back(st3Utf8(unicode.tempSubStringBetween(start, unicode.length())));
    return pieces;
}

// Cuts after an end mark followed by white space, and keeps that white space on the sentence;
// st3Pack trims it later. "Dr. Smith left. He ran." gives "Dr. Smith left. " and "He ran.".
std::vector<std::string> Supertonic3UnicodeProcessor::splitSentences(std::string_view text) {
    const UnicodeString unicode = st3Unicode(text);
    auto matcher = st3Matcher(kSentenceEnd, unicode);
    std::vector<std::string> sentences;
    std::int32_t start = 0;
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const std::int32_t matchStart = matcher->start(status);
        // Rebuilds the sentence as it would end here, without the white space after the mark, so
        // that it can be compared with the abbreviations.
        UnicodeString candidate = st3Trim(unicode.tempSubStringBetween(start, matchStart), st3IsHorizontalSpace);
        candidate += matcher->group(1, status);
        bool abbreviation = false;
        for (const char16_t* abbreviationText : kAbbreviations) {
            if (candidate.endsWith(UnicodeString(abbreviationText))) {
                abbreviation = true;
                break;
            }
        }
        // Leaves start where it is, so the text up to this mark becomes part of the next
        // candidate.
        if (abbreviation) continue;
        const std::int32_t matchEnd = matcher->end(status);
        sentences.push_back(st3Utf8(unicode.tempSubStringBetween(start, matchEnd)));
        start = matchEnd;
    }
    if (sentences.empty()) return {std::string(text)};
    // The last sentence often has no white space after its mark and so no match; this adds it.
    // When the final match ended at the end of the text, nothing is left to add.
    if (start < unicode.length()) sentences.push_back(st3Utf8(unicode.tempSubStringBetween(start, unicode.length())));
    return sentences;
}

// Cuts at commas and drops them; chunkClauses puts ", " back between clauses that share a chunk.
// "1,000 men, two dogs" gives "1,000 men" and " two dogs".
std::vector<std::string> Supertonic3UnicodeProcessor::splitAtCommas(std::string_view text) {
    const UnicodeString unicode = st3Unicode(text);
    std::vector<std::string> pieces;
    UnicodeString current;
    std::int32_t i = 0;
    while (i < unicode.length()) {
        const UChar32 c = unicode.char32At(i);
        const std::int32_t next = unicode.moveIndex32(i, 1);
        if (c == u',') {
            // A comma stays when both neighbours are numeric. The bounds tests come first because
            // a comma at either end of the text lacks a neighbour.
            const bool inNumber = i > 0 && next < unicode.length() &&
                                  st3IsNumeric(unicode.char32At(unicode.moveIndex32(i, -1))) &&
                                  st3IsNumeric(unicode.char32At(next));
            if (!inNumber) {
                pieces.push_back(st3Utf8(current));
                current.remove();
                i = next;
                continue;
            }
        }
        current.append(c);
        i = next;
    }
    pieces.push_back(st3Utf8(current));
    return pieces;
}

// Last level of splitting, with no fallback below it: a word longer than maxLength is kept whole
// as a chunk of its own. Runs of white space become single spaces.
void Supertonic3UnicodeProcessor::chunkWords(std::string_view clause, std::int64_t maxLength,
                                             std::vector<std::string>& out) {
    const UnicodeString unicode = st3Unicode(clause);
    std::vector<std::string> words;
    std::int32_t i = 0;
    while (i < unicode.length()) {
        while (i < unicode.length() && u_isUWhiteSpace(unicode.char32At(i))) i = unicode.moveIndex32(i, 1);
        std::int32_t end = i;
        while (end < unicode.length() && !u_isUWhiteSpace(unicode.char32At(end))) end = unicode.moveIndex32(end, 1);
        if (end > i) words.push_back(st3Utf8(unicode.tempSubStringBetween(i, end)));
        i = end;
    }
    std::string current;
    for (const auto& word : words) {
        const std::int64_t wordLength = st3Length(word);
        // The 1 is the joining space. With maxLength 10, "alpha beta gamma" fills one chunk with
        // "alpha beta" (5 + 4 + 1 = 10), and "gamma" starts the next.
        if (!current.empty() && st3Length(current) + wordLength + 1 > maxLength) {
            out.push_back(current);
            current = word;
        } else {
            current = current.empty() ? word : current + " " + word;
        }
    }
    const std::string last = st3TrimAll(current);
    if (!last.empty()) out.push_back(last);
}

// Packs clauses with ", " between them, and hands a clause that is too long by itself to
// chunkWords.
void Supertonic3UnicodeProcessor::chunkClauses(const std::vector<std::string>& clauses, std::int64_t maxLength,
                                               std::vector<std::string>& out) {
    st3Pack(clauses, maxLength, ", ", out, [&](const std::string& piece) { chunkWords(piece, maxLength, out); });
}

void Supertonic3UnicodeProcessor::chunkSentences(const std::vector<std::string>& sentences, std::int64_t maxLength,
                                                 std::vector<std::string>& out) {
    st3Pack(sentences, maxLength, " ", out,
            [&](const std::string& piece) { chunkClauses(splitAtCommas(piece), maxLength, out); });
}

// Blank text gives no chunks. Each paragraph is packed separately, so a chunk does not span two
// paragraphs even when both are short.
std::vector<std::string> Supertonic3UnicodeProcessor::chunkText(std::string_view text, std::int64_t maxLength) {
    std::vector<std::string> chunks;
    const std::string trimmed = st3TrimAll(text);
    if (trimmed.empty()) return chunks;
    for (const auto& raw : splitParagraphs(trimmed)) {
        const std::string paragraph = st3TrimAll(raw);
        if (paragraph.empty()) continue;
        // A paragraph that fits is kept whole, with its inner line breaks and spacing; only longer
        // ones are split and rejoined.
        if (st3Length(paragraph) <= maxLength) {
            chunks.push_back(paragraph);
        } else {
            chunkSentences(splitSentences(paragraph), maxLength, chunks);
        }
    }
    return chunks;
}

std::string Supertonic3UnicodeProcessor::removeEmoji(std::string_view text) {
    const UnicodeString unicode = st3Unicode(text);
    UnicodeString kept;
    for (std::int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) {
        const UChar32 c = unicode.char32At(i);
        bool removed = false;
        for (const auto& [low, high] : kRemovedRanges) removed = removed || (c >= low && c <= high);
        if (!removed) kept.append(c);
    }
    return st3Utf8(kept);
}

// The order of the steps matters, because later ones tidy what earlier ones leave behind. With
// "en", "a/b , c" becomes "a b , c", then "a b, c", and finally "<en>a b, c.</en>".
std::string Supertonic3UnicodeProcessor::preprocessText(std::string_view text, std::string_view language) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) throw std::runtime_error("NFKD normalizer unavailable");
    // NFKD splits composed characters: U+00E9 becomes a base letter and a combining mark, and
    // encode then gives each its own id.
    UnicodeString decomposed = nfkd->normalize(st3Unicode(text), status);
    if (U_FAILURE(status)) decomposed = st3Unicode(text);
    UnicodeString s = st3Unicode(removeEmoji(st3Utf8(decomposed)));
    for (const auto& [from, to] : kReplacements) s.findAndReplace(UnicodeString(from), UnicodeString(to));
    for (const char16_t deleted : kDeleted) s.findAndReplace(UnicodeString(deleted), UnicodeString());
    for (const auto& [from, to] : kExpansions) s.findAndReplace(UnicodeString(from), UnicodeString(to));
    // Runs after the replacements, since they can leave a space before a mark: "a_,b" turns into
    // "a ,b" and here into "a,b".
    for (const char16_t mark : kSpaceFixed) {
        UnicodeString spaced(u' ');
        spaced.append(mark);
        s.findAndReplace(spaced, UnicodeString(mark));
    }
    // One pass only halves a run, so it repeats until no pair is left: four quotes become two,
    // then one. Curly quotes are already straight by now, so mixed pairs collapse too.
    for (const char16_t mark : kDoubled) {
        UnicodeString doubled(mark);
        doubled.append(mark);
        while (s.indexOf(doubled) >= 0) s.findAndReplace(doubled, UnicodeString(mark));
    }
    // Made after the edits above because the matcher refers to s. It also removes the double space
    // left by expansions: "e.g., cats" is "for example,  cats" at this point.
    auto matcher = st3Matcher(kWhitespaceRun, s);
    s = matcher->replaceAll(UnicodeString(u' '), status);
    s = st3TrimAll(s);
    // Text that does not end in a closing mark gets a period. Empty text gets none and yields just
    // the two tags.
    if (!s.isEmpty()) {
        const UChar32 last = s.char32At(s.moveIndex32(s.length(), -1));
        bool closing = false;
        for (const UChar32 c : kClosing) closing = closing || c == last;
        if (!closing) s.append(u'.');
    }
    const std::string tag(language);
    return "<" + tag + ">" + st3Utf8(s) + "</" + tag + ">";
}

// Gives one row per length, with 1 for used positions and 0 for padding: length 3 with maxLength 5
// gives 1, 1, 1, 0, 0. Longer lengths are cut to maxLength, and negative values give no ones.
std::vector<std::vector<float>> Supertonic3UnicodeProcessor::lengthToMask(const std::vector<std::int64_t>& lengths,
                                                                          std::int64_t maxLength) {
    std::vector<std::vector<float>> rows;
    rows.reserve(lengths.size());
    for (const auto length : lengths) {
        std::vector<float> row(static_cast<std::size_t>(std::max<std::int64_t>(maxLength, 0)), 0.0f);
        for (std::int64_t t = 0; t < std::min(length, maxLength); ++t) row[static_cast<std::size_t>(t)] = 1.0f;
        rows.push_back(std::move(row));
    }
    return rows;
}

Supertonic3UnicodeProcessor::Encoded Supertonic3UnicodeProcessor::encode(
    const std::vector<std::string>& texts, const std::vector<std::string>& languages) const {
    constexpr std::int64_t window = Supertonic3Constants::textTFixed;
    Encoded encoded;
    // Texts and languages pair up by index; surplus entries in the longer list are ignored.
    const std::size_t count = std::min(texts.size(), languages.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (!Supertonic3Constants::isAvailableLanguage(languages[i])) {
            throw Supertonic3Error::unsupportedLanguage(languages[i]);
        }
        const UnicodeString normalized = st3Unicode(preprocessText(texts[i], languages[i]));
        // Each row has the full window size, and 0 fills the positions that are not used. The mask
        // is what marks them as padding.
        std::vector<std::int64_t> ids(static_cast<std::size_t>(window), 0);
        std::int64_t length = 0;
        // Counts code points, tags included: "Hi" with "en" becomes "<en>Hi.</en>", which takes 12
        // positions. Whatever lies past the window is dropped.
        for (std::int32_t k = 0; k < normalized.length() && length < window; k = normalized.moveIndex32(k, 1)) {
            const auto scalar = static_cast<std::uint32_t>(normalized.char32At(k));
            // A code point beyond the end of the table gets -1, which keeps its position in the
            // row.
            ids[static_cast<std::size_t>(length++)] = scalar < indexer_.size() ? indexer_[scalar] : -1;
        }
        encoded.textIds.push_back(std::move(ids));
        // A single length gives a mask with one row, so textMask is nested as texts, 1, window,
        // while textIds is texts, window.
        encoded.textMask.push_back(lengthToMask({length}, window));
    }
    return encoded;
}

}  // namespace ombrisonic
