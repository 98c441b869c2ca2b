// The text level of the LuxTTS converter: tokens, hyphenated compounds, runs
// between clause marks, quote and bracket pauses, and the joined output.

#include "ombrisonic/tts/luxtts/LuxTtsEnglishNormalizer.h"
#include "ombrisonic/tts/luxtts/LuxTtsG2p.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

namespace ombrisonic {
namespace {

// One decoded code point with the bytes it came from, so that text can be put together again byte
// for byte.
struct LuxTtsScalar {
    UChar32 value;
    std::string text;
};

std::vector<LuxTtsScalar> scalarsOf(std::string_view text) {
    std::vector<LuxTtsScalar> out;
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        // U8_NEXT gives a negative value for ill-formed bytes. The replacement keeps the later
        // category tests on a valid code point, while text still holds the original bytes.
        if (c < 0) c = 0xFFFD;
        out.push_back({c, std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)))});
    }
    return out;
}

// Tab is not among these, so tokenize makes it a token of its own instead of skipping it.
bool isLuxTtsSpace(UChar32 c) {
    if ((c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isAsciiLetter(UChar32 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isDecimalDigit(UChar32 c) { return u_charType(c) == U_DECIMAL_DIGIT_NUMBER; }

// General categories L and M: combining marks count as letters here.
bool isLetterOrMark(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0; }

// Needs non-empty text, because U8_NEXT reads a byte without checking the length first. Tokens
// meet this, as each holds at least one scalar.
UChar32 firstScalarOf(std::string_view text) {
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
    return c;
}

// Narrower than isLuxTtsSpace in one way and wider in another: line breaks do not count, tab does.
bool isTrimmedSpace(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }

// Either a pronounceable item or a mark, as isItem tells. The offsets come from the tokens, so two
// pieces touch when the end of one equals the start of the next.
struct LuxTtsPiece {
    bool isItem = false;
    LuxTtsG2p::Item item;
    std::string mark;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

constexpr std::array<std::string_view, 8> kQuotesAndBrackets{"\"", "'", "(", ")", "[", "]", "\u00AB", "\u00BB"};

// The ellipsis takes three bytes in UTF-8, so it is tested apart from the one-byte marks.
bool isClauseMark(std::string_view mark) {
    return mark == "\u2026" || (mark.size() == 1 && LuxTtsEnglishNormalizer::punctuation().count(std::string(mark)) != 0);
}

}  // namespace

// Offsets count scalars, not bytes. "It's 42." gives "It's" at 0 to 4, "42" at 5 to 7 and "." at 7
// to 8. Letter runs are ASCII, so another letter stands as its own token.
std::vector<LuxTtsG2p::RawToken> LuxTtsG2p::tokenize(std::string_view text) {
    const auto scalars = scalarsOf(text);
    std::vector<RawToken> tokens;
    std::size_t i = 0;
    while (i < scalars.size()) {
        const UChar32 c = scalars[i].value;
        if (isLuxTtsSpace(c)) {
            ++i;
            continue;
        }
        // Starting one past i guarantees progress, and makes a mark a token of one scalar.
        std::size_t j = i + 1;
        // An apostrophe joins a word only after its first letter: "dogs'" is one token, but "'tis"
        // gives "'" and "tis".
        if (isAsciiLetter(c)) {
            while (j < scalars.size() && (isAsciiLetter(scalars[j].value) || scalars[j].value == '\'')) ++j;
        } else if (isDecimalDigit(c)) {
            while (j < scalars.size() && isDecimalDigit(scalars[j].value)) ++j;
        }
        RawToken token;
        for (std::size_t k = i; k < j; ++k) token.text += scalars[k].text;
        token.start = static_cast<std::int64_t>(i);
        token.end = static_cast<std::int64_t>(j);
        tokens.push_back(std::move(token));
        i = j;
    }
    return tokens;
}

// Here pauses runs parallel to items, one flag for each.
std::string LuxTtsG2p::joinRun(const std::vector<Item>& items, const std::vector<bool>& pauses) const {
    if (items.empty()) return {};
    std::string out;
    for (const auto& unit : pronounceRun(items, pauses)) {
        // Skipping a silent unit before the separator is written avoids a doubled space.
        if (unit.empty()) continue;
        if (!out.empty()) out += ' ';
        out += unit;
    }
    return out;
}

// Works in three passes: tokens become pieces, pieces become runs that joinRun pronounces between
// clause marks, and the resulting strings are joined and trimmed. Expects text that phonemize has
// already normalized.
std::string LuxTtsG2p::convert(std::string_view prepared) const {
    const auto tokens = tokenize(prepared);

    // Pieces: hyphenated compounds, words (numbers included) and marks.
    std::vector<LuxTtsPiece> pieces;
    const auto wordLike = [](const RawToken& token) {
        const UChar32 c = firstScalarOf(token.text);
        return isLetterOrMark(c) || isDecimalDigit(c);
    };
    const auto startsWithLetter = [](const RawToken& token) { return isLetterOrMark(firstScalarOf(token.text)); };
    for (std::size_t i = 0; i < tokens.size();) {
        const RawToken& token = tokens[i];
        if (!wordLike(token)) {
            pieces.push_back({false, {}, token.text, token.start, token.end});
            ++i;
            continue;
        }
        // A compound needs a letter at the start of both parts and no gap around the hyphen, so
        // "well-known" qualifies, while "well - known" and "10-year" do not.
        if (startsWithLetter(token) && i + 2 < tokens.size() && tokens[i + 1].text == "-" &&
            tokens[i + 1].start == token.end && tokens[i + 2].start == tokens[i + 1].end &&
            startsWithLetter(tokens[i + 2])) {
            std::vector<std::string> parts{token.text, tokens[i + 2].text};
            std::size_t last = i + 2;
            // For "state-of-the-art" last moves from token 2 to 4 to 6, which gives four parts,
            // and the outer loop resumes at 7.
            while (last + 2 < tokens.size() && tokens[last + 1].text == "-" && tokens[last + 1].start == tokens[last].end &&
                   tokens[last + 2].start == tokens[last + 1].end && startsWithLetter(tokens[last + 2])) {
                parts.push_back(tokens[last + 2].text);
                last += 2;
            }
            pieces.push_back({true, Item::hyph(std::move(parts)), {}, token.start, tokens[last].end});
            i = last + 1;
            continue;
        }
        pieces.push_back({true, Item::word(token.text), {}, token.start, token.end});
        ++i;
    }

    // Runs between clause marks.
    std::vector<std::string> output;
    std::vector<Item> run;
    // Must grow in step with run, since joinRun receives both.
    std::vector<bool> flags;
    bool pending = false;
    // Ends the current run and writes the mark after it. A null mark or an ellipsis ends the run
    // without being written, and comma, semicolon and colon also get a space.
    const auto closeRun = [&](const std::string* mark) {
        std::string said = joinRun(run, flags);
        if (!said.empty()) output.push_back(std::move(said));
        if (mark != nullptr && *mark != "\u2026") {
            output.push_back(*mark);
            if (*mark == "," || *mark == ";" || *mark == ":") output.emplace_back(" ");
        }
        run.clear();
        flags.clear();
        // A pause still waiting is dropped here, so it cannot carry over into the next run.
        pending = false;
    };
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const LuxTtsPiece& piece = pieces[p];
        if (piece.isItem) {
            run.push_back(piece.item);
            flags.push_back(pending);
            pending = false;
            continue;
        }
        std::string mark = piece.mark;
        // From here on a dash is handled just as a semicolon is.
        if (mark == "\u2014" || mark == "\u2013") mark = ";";
        if (isClauseMark(mark)) {
            // True when pieces, items or marks alike, sit directly against both sides. In "a.b"
            // the dot covers 1 to 2, a ends at 1 and b starts at 2.
            const bool touching = p > 0 && p + 1 < pieces.size() && piece.start == pieces[p - 1].end &&
                                  piece.end == pieces[p + 1].start;
            if (touching && mark == ".") {
                // The mark is spoken inside the run instead of ending it. Its own flag is false,
                // and pending is left alone for the next ordinary item.
                run.push_back(Item::literal("d\u02C8\u0251\u02D0t"));
                flags.push_back(false);
                continue;
            }
            if (touching && mark == "!") {
                run.push_back(Item::literal("\u02C8\u025Bkskl\u0259m\u02CCe\u026A\u0283\u0259n"));
                flags.push_back(false);
                continue;
            }
            // Dropped without a break, so "a,b" stays in one run.
            if (touching && mark == ",") continue;
            if (touching && mark == "?") {
                // Splits the run here but leaves the question mark out of the output.
                closeRun(nullptr);
                continue;
            }
            closeRun(&mark);
            continue;
        }
        if (std::find(kQuotesAndBrackets.begin(), kQuotesAndBrackets.end(), mark) != kQuotesAndBrackets.end()) {
            // A quote or bracket that opens a run asks for no pause; one after an item flags the
            // next ordinary item.
            if (!run.empty()) pending = true;
        }
    }
    closeRun(nullptr);

    // Joined, double spaces made single, white space trimmed at both ends.
    std::string text;
    for (const auto& piece : output) text += piece;
    // Each turn removes one space and searches again from the start, so three spaces in a row take
    // two turns.
    std::size_t doubled = 0;
    while ((doubled = text.find("  ")) != std::string::npos) text.erase(doubled, 1);
    const auto scalars = scalarsOf(text);
    // A final comma, semicolon or colon has left a space behind it, which this trim takes off.
    std::size_t first = 0;
    std::size_t last = scalars.size();
    while (first < last && isTrimmedSpace(scalars[first].value)) ++first;
    while (last > first && isTrimmedSpace(scalars[last - 1].value)) --last;
    std::string trimmed;
    for (std::size_t k = first; k < last; ++k) trimmed += scalars[k].text;
    return trimmed;
}

// Punctuation is folded first, so the abbreviation and number stages, and then convert, see the
// folded marks.
std::string LuxTtsG2p::phonemize(std::string_view text) const {
    namespace N = LuxTtsEnglishNormalizer;
    return convert(N::normalize(N::expandAbbreviations(N::foldPunctuation(text))));
}

}  // namespace ombrisonic
