/*
 * Maps words back to the byte ranges they occupy in a text, with helpers for comparing strings and
 * handling word boundary marks. Matching works on whole characters, while results are UTF-8 byte
 * offsets, and AlignmentText converts between the two. The aligner accepts a result only when the
 * words fit the text in exactly one way. Ranges are then trimmed of surrounding quotes and
 * trailing punctuation, and may come out unset for single words.
 */
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include "RescorerText.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <set>

namespace ombrisonic {

namespace rt = rescorertext;

namespace {

// The text as characters with their UTF-8 offsets; offsets.back() is the byte length.
struct AlignmentText {
    std::vector<std::string> chars;
    std::vector<std::size_t> offsets;
    explicit AlignmentText(const std::string& text) : chars(rt::characters(text)) {
        offsets.reserve(chars.size() + 1);
        std::size_t at = 0;
        for (const auto& c : chars) {
            offsets.push_back(at);
            at += c.size();
        }
        // One offset more than there are characters, so an exclusive end can be looked up too:
        // "aé" gives 0, 1, 3.
        offsets.push_back(at);
    }
    std::size_t size() const { return chars.size(); }
    // Accepts character boundaries only. In "aé", offset 3 gives index 2, while offset 2 falls
    // inside the second character and gives nothing.
    std::optional<std::size_t> indexOfOffset(std::size_t offset) const {
        const auto found = std::lower_bound(offsets.begin(), offsets.end(), offset);
        if (found == offsets.end() || *found != offset) return std::nullopt;
        return static_cast<std::size_t>(found - offsets.begin());
    }
};

bool alignmentInSet(const std::string& character, std::initializer_list<const char*> members) {
    return std::any_of(members.begin(), members.end(), [&](const char* m) { return character == m; });
}

bool alignmentIsOpeningQuote(const std::string& c) {
    return alignmentInSet(c, {"\"", "\u201C", "\u00AB", "\u2039", "\u300C", "\u300E"});
}
bool alignmentIsClosingQuote(const std::string& c) {
    return alignmentInSet(c, {"\"", "\u201D", "\u00BB", "\u203A", "\u300D", "\u300F"});
}
bool alignmentIsTrailingSpanPunctuation(const std::string& c) {
    return alignmentInSet(c, {".", ",", ";", "\u2026", "\u3002", "\u3001", "\uFF1B"});
}
bool alignmentIsTokenSymbol(const std::string& c) {
    return alignmentInSet(c, {"#", ".", "@", "%", "&", "*", "/", "\\", "_", "-", "`", "'", "\u2019", "^"});
}

// Narrows a character range to the word proper and returns it in bytes. Both ends must then be
// token characters, so "hello!" gives no range: "!" is neither trimmed nor a token character.
std::optional<VocabularyRescorer::IndexRange> alignmentTrimmed(const AlignmentText& text, std::size_t lower,
                                                               std::size_t upper) {
    if (lower >= upper) return std::nullopt;
    while (lower < upper && alignmentIsOpeningQuote(text.chars[lower])) ++lower;
    if (lower == upper) return std::nullopt;
    // Quotes and punctuation are peeled in any mix, as in a closing quote followed by a comma. A
    // leading dot is not touched, so ".NET" stays whole.
    while (upper > lower &&
           (alignmentIsClosingQuote(text.chars[upper - 1]) || alignmentIsTrailingSpanPunctuation(text.chars[upper - 1])))
        --upper;
    if (upper == lower) return std::nullopt;
    if (!VocabularyRescorer::isTokenCharacter(text.chars[lower]) ||
        !VocabularyRescorer::isTokenCharacter(text.chars[upper - 1]))
        return std::nullopt;
    return VocabularyRescorer::IndexRange{static_cast<std::int64_t>(text.offsets[lower]),
                                          static_cast<std::int64_t>(text.offsets[upper])};
}

}  // namespace

// One minus the edit distance over the longer length, ignoring case. A distance of 3 with a longer
// length of 7 gives about 0.57.
float stringSimilarity(const std::string& a, const std::string& b) {
    const auto lowerA = rt::lowercased(a);
    const auto lowerB = rt::lowercased(b);
    const auto longer = std::max(rt::characterCount(lowerA), rt::characterCount(lowerB));
    // Two empty strings count as equal, which also avoids dividing by zero.
    if (longer == 0) return 1.0f;
    const auto distance = rt::editDistance(lowerA, lowerB);
    return 1.0f - static_cast<float>(distance) / static_cast<float>(longer);
}

bool isWordBoundary(const std::string& token) { return rt::startsWith(token, "\u2581") || rt::startsWith(token, " "); }

std::string stripWordBoundaryPrefix(const std::string& token) {
    // U+2581 takes three bytes in UTF-8. At most one prefix is removed.
    if (rt::startsWith(token, "\u2581")) return token.substr(3);
    if (rt::startsWith(token, " ")) return token.substr(1);
    return token;
}

// Depth-first search with an explicit stack, placing the words in order. Gaps may hold no letter
// or number, so in "a b" the words "a" and "b" get the ranges 0 to 1 and 2 to 3. The result has
// one entry per word; if there is no alignment, or more than one, all entries are unset.
std::vector<std::optional<VocabularyRescorer::IndexRange>> VocabularyRescorer::alignWordsToText(
    const std::string& textString, const std::vector<std::string>& words) {
    if (words.empty()) return {};
    const std::vector<std::optional<IndexRange>> none(words.size());
    if (std::any_of(words.begin(), words.end(), [](const std::string& w) { return w.empty(); })) return none;

    const AlignmentText text(textString);
    std::vector<std::vector<std::string>> wordChars;
    for (const auto& word : words) wordChars.push_back(rt::characters(word));
    const auto end = text.size();
    const auto wordCount = static_cast<std::int64_t>(words.size());
    // The last position where the next word may start: the first letter or number from the cursor
    // on, which must not be skipped. It is `end` when none remains.
    const auto limitOf = [&](std::size_t cursor) {
        for (auto i = cursor; i < end; ++i)
            if (rt::isLetterOrNumberCharacter(text.chars[i])) return i;
        return end;
    };
    // One search state: the word to place, where the previous one ended, and the next start to
    // try. alignmentsAtEntry records the count of alignments on entry, to tell later whether this
    // state led to one.
    struct Frame {
        std::int64_t wordIndex;
        std::size_t cursor;
        std::size_t limit;
        std::optional<std::size_t> next;
        std::int64_t alignmentsAtEntry;
    };
    std::vector<Frame> stack{{0, 0, limitOf(0), std::size_t{0}, 0}};
    std::int64_t found = 0;
    std::vector<std::pair<std::size_t, std::size_t>> path;
    std::vector<std::pair<std::size_t, std::size_t>> first;
    // States from which no alignment was reached. Skipping them keeps repeated words or symbols
    // from causing the same failing search over and over.
    std::set<std::pair<std::int64_t, std::size_t>> dead;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.wordIndex == wordCount) {
            // All words are placed, but the alignment counts only if no letter or number is left
            // over in the text.
            if (top.limit == end) {
                ++found;
                if (found == 1) first = path;
            }
            stack.pop_back();
            // Each frame except the first has one path entry, so the two are popped together; the
            // path is empty just for the first frame.
            if (!path.empty()) path.pop_back();
            // A second alignment settles the matter, so the search stops. The word "-" in the text
            // "--" fits at 0 and at 1 and ends here.
            if (found >= 2) return none;
            continue;
        }
        if (!top.next || *top.next >= end) {
            if (found == top.alignmentsAtEntry) dead.insert({top.wordIndex, top.cursor});
            stack.pop_back();
            if (!path.empty()) path.pop_back();
            continue;
        }
        const auto b = *top.next;
        // Advanced before the match is tried, so each `continue` below resumes at the next start.
        // The limit itself is still tried, then the frame is exhausted.
        top.next = b < top.limit ? std::optional<std::size_t>(b + 1) : std::nullopt;
        const auto& word = wordChars[static_cast<std::size_t>(top.wordIndex)];
        // The length test must come first, as std::equal would otherwise read past the end of the
        // text. The comparison is exact, including case.
        if (b + word.size() > end ||
            !std::equal(word.begin(), word.end(), text.chars.begin() + static_cast<std::ptrdiff_t>(b)))
            continue;
        const auto e = b + word.size();
        const auto nextIndex = top.wordIndex + 1;
        if (dead.count({nextIndex, e})) continue;
        path.emplace_back(b, e);
        const auto entry = found;
        // Pushing may reallocate the stack and invalidate `top` , so nothing may use that
        // reference after this line.
        stack.push_back({nextIndex, e, limitOf(e), e, entry});
    }
    if (found != 1) return none;
    std::vector<std::optional<IndexRange>> out;
    out.reserve(first.size());
    for (const auto& [lower, upper] : first) out.push_back(alignmentTrimmed(text, lower, upper));
    return out;
}

// Offsets that do not fall on character boundaries give no range; neither does an empty or
// reversed range.
std::optional<VocabularyRescorer::IndexRange> VocabularyRescorer::trimmedUTF8Range(const std::string& textString,
                                                                                   std::size_t lowerByte,
                                                                                   std::size_t upperByte) {
    const AlignmentText text(textString);
    const auto lower = text.indexOfOffset(lowerByte);
    const auto upper = text.indexOfOffset(upperByte);
    if (!lower || !upper) return std::nullopt;
    return alignmentTrimmed(text, *lower, *upper);
}

// Beyond letters, numbers and the listed symbols, a character qualifies if it contains a math or
// currency sign, such as "+" or "€".
bool VocabularyRescorer::isTokenCharacter(const std::string& character) {
    if (rt::isLetterOrNumberCharacter(character) || alignmentIsTokenSymbol(character)) return true;
    bool answer = false;
    for (const auto scalar : rt::scalars(character)) {
        const auto type = u_charType(scalar);
        // Combining marks neither qualify nor disqualify a character, so one made up of marks
        // alone ends with false.
        if (type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK) continue;
        if (type == U_MATH_SYMBOL || type == U_CURRENCY_SYMBOL) {
            answer = true;
            continue;
        }
        return false;
    }
    return answer;
}

std::optional<std::string> VocabularyRescorer::substringForUTF8Range(const std::string& textString, std::int64_t lower,
                                                                     std::int64_t upper) {
    // Checked while the values are signed, because a negative one would turn into a huge size_t in
    // the casts below. Equal bounds are allowed and give an empty string.
    if (lower < 0 || lower > upper || upper > static_cast<std::int64_t>(textString.size())) return std::nullopt;
    const AlignmentText text(textString);
    // Refuses to cut through a character: for "aé", the range 0 to 2 gives nothing.
    if (!text.indexOfOffset(static_cast<std::size_t>(lower)) || !text.indexOfOffset(static_cast<std::size_t>(upper)))
        return std::nullopt;
    return textString.substr(static_cast<std::size_t>(lower), static_cast<std::size_t>(upper - lower));
}

}  // namespace ombrisonic
