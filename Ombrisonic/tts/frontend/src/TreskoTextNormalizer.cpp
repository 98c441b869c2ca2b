/*
 * Rewrites raw text into words and simple punctuation that can be spoken. normalize makes one pass
 * over the scalars, with normalizeStep reading the input and appending to a TreskoOutput, then
 * hands the result to the symbol word rules and last to the rewriter. Several steps look back at
 * what has already been written, so the output so far is state that later steps depend on.
 * prepareTextPrompt is a separate stage that tidies spacing, the first capital and the closing
 * stop.
 */
#include "ombrisonic/tts/frontend/TreskoTextNormalizer.h"

#include "FrontendText.h"
#include "TreskoOutput.h"
#include "ombrisonic/tts/frontend/EnglishSymbolWords.h"
#include "ombrisonic/tts/frontend/TreskoTextRewriter.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <array>
#include <optional>
#include <vector>

namespace ombrisonic::TreskoTextNormalizer {
namespace {

using detail::TreskoOutput;
using detail::isTreskoWhitespace;

// The fold range is half open, and the table index is the scalar minus kFoldFirst. Check the range
// before indexing, as latinFold does.
constexpr char32_t kFoldFirst = 0x00CC;
constexpr char32_t kFoldEnd = 0x1F00;

// Built from the canonical decompositions: a key decomposes to an ASCII letter first.
const std::vector<char32_t>& latinFoldTable() {
    // Built on the first call and shared afterwards. If ICU cannot supply its NFD data the table
    // stays all zero, so nothing folds and letters pass through as written.
    static const std::vector<char32_t> table = [] {
        std::vector<char32_t> fold(kFoldEnd - kFoldFirst, 0);
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status)) return fold;
        const auto consider = [&](char32_t scalar) {
            icu::UnicodeString decomposition;
            if (!nfd->getDecomposition(static_cast<UChar32>(scalar), decomposition)) return;
            const UChar32 first = decomposition.char32At(0);
            if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) {
                fold[scalar - kFoldFirst] = static_cast<char32_t>(first);
            }
        };
        // Below U+0100 just these seven are considered, so a letter such as U+00E9 keeps its
        // accent. From U+0100 up the whole range is tried: U+0161 becomes "s".
        for (const char32_t extra : {0x00CC, 0x00D2, 0x00DD, 0x00EC, 0x00F2, 0x00FD, 0x00FF}) consider(extra);
        for (char32_t scalar = 0x0100; scalar < kFoldEnd; ++scalar) consider(scalar);
        return fold;
    }();
    return table;
}

bool isLetterOrNumber(char32_t c) {
    if (c < 0x80) return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
    // Letters of any script count, and so do number signs such as U+00BD, not just decimal digits.
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Folds typographic quotes, primes and some dashes to ASCII. U+2013 and U+2014 are left out on
// purpose of the later steps: the first may join two digits, and otherwise both become a space.
std::optional<char32_t> quoteOrDash(char32_t c) {
    switch (c) {
        case 0x0060: case 0x00B4: case 0x02B9: case 0x02BB: case 0x02BC: case 0x2018: case 0x2019: case 0x201A:
        case 0x201B: case 0x2032: case 0x2035: case 0x275B: case 0x275C: case 0x275F: case 0xFF07:
            return U'\'';
        case 0x00AB: case 0x00BB: case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: case 0x2036:
        case 0x2039: case 0x203A: case 0x275D: case 0x275E: case 0x2760: case 0x2E42: case 0x301D: case 0x301E:
        case 0x301F: case 0xFF02:
            return U'"';
        case 0x2010: case 0x2011: case 0x2012: case 0x2015:
            return U'-';
        default:
            return std::nullopt;
    }
}

std::optional<char32_t> subscriptCharacter(char32_t c) {
    // The subscript digits are contiguous, so U+2082 gives "2" and the formula for water comes out
    // as "H2O".
    if (c >= 0x2080 && c <= 0x2089) return U'0' + (c - 0x2080);
    switch (c) {
        case 0x1D62: return U'i';
        case 0x208A: return U'+';
        case 0x208B: return U'-';
        case 0x2090: return U'a';
        case 0x2091: return U'e';
        case 0x2092: return U'o';
        case 0x2093: return U'x';
        case 0x2095: return U'h';
        case 0x2096: return U'k';
        case 0x2097: return U'l';
        case 0x2098: return U'm';
        case 0x2099: return U'n';
        case 0x209A: return U'p';
        case 0x209B: return U's';
        case 0x209C: return U't';
        case 0x2C7C: return U'j';
        default: return std::nullopt;
    }
}

std::optional<char32_t> superscriptCharacter(char32_t c) {
    // Only four to nine are contiguous here; zero to three have scattered code points and need
    // their own cases.
    if (c >= 0x2074 && c <= 0x2079) return U'4' + (c - 0x2074);
    switch (c) {
        case 0x00B9: return U'1';
        case 0x00B2: return U'2';
        case 0x00B3: return U'3';
        case 0x2070: return U'0';
        case 0x207A: return U'+';
        case 0x207B: return U'-';
        case 0x207F: return U'n';
        default: return std::nullopt;
    }
}

constexpr std::array<std::u32string_view, 24> kGreekNames{
    U"alpha", U"beta", U"gamma",   U"delta", U"epsilon", U"zeta", U"eta", U"theta", U"iota", U"kappa", U"lambda", U"mu",
    U"nu",    U"xi",   U"omicron", U"pi",    U"rho",     U"sigma", U"tau", U"upsilon", U"phi", U"chi", U"psi", U"omega"};

// Names one letter at a time, so a word written in Greek is read out letter by letter. Accented
// Greek letters lie outside both ranges and get no name.
std::optional<std::u32string_view> greekLetterName(char32_t c) {
    char32_t offset = 0;
    if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) {
        offset = c - 0x0391;
    } else if (c >= 0x03B1 && c <= 0x03C9) {
        offset = c - 0x03B1;
    } else {
        return std::nullopt;
    }
    // Past rho, upper case skips the unassigned U+03A2 and lower case has final sigma: both land on sigma.
    if (offset > 17) --offset;
    // Capital omega is U+03A9, offset 24, which the step above lowers to 23, the last name in the
    // table.
    return kGreekNames[offset];
}

std::optional<std::u32string_view> mathSymbolWords(char32_t c) {
    switch (c) {
        case 0x00D7: return U"times";
        case 0x00F7: return U"divided by";
        case 0x2030: return U"per mille";
        case 0x2211: return U"sigma";
        case 0x221A: return U"square root of";
        case 0x221E: return U"infinity";
        case 0x2248: return U"approximately";
        case 0x2260: return U"is not equal to";
        case 0x2264: return U"less than or equal to";
        case 0x2265: return U"greater than or equal to";
        default: return std::nullopt;
    }
}

bool isSpacingSymbol(char32_t c) {
    switch (c) {
        case U'*': case U'[': case U']': case U'{': case U'}': case 0x00B7: case 0x2013: case 0x2014: case 0x2022:
        case 0x2023: case 0x25E6: case 0x279C: case 0x27A1:
            return true;
        default:
            return c >= 0x2190 && c <= 0x2193;
    }
}

// Emoji, joiners, variation selectors and control characters all become a gap. U+2600 to U+27BF
// also holds the stars, hearts and ornamental quotes, so normalizeStep must handle those before it
// asks this.
bool isSpaceLike(char32_t c) {
    return (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) ||
           c == 0x200D || c == 0xFE0F || u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR || isTreskoWhitespace(c);
}

void appendSpacedWords(TreskoOutput& out, std::u32string_view words) {
    // ensureSpace adds nothing after existing whitespace, so two symbols in a row do not leave a
    // double space.
    out.ensureSpace();
    out.appendText(words);
    out.ensureSpace();
}

std::u32string digitsOf(long value) {
    std::u32string out;
    for (const char c : std::to_string(value)) out += static_cast<char32_t>(c);
    return out;
}

// The output, one trailing "." aside, ends in a lone "n" or "N": gives the letter.
std::optional<char32_t> numberLetterAtEnd(const std::u32string& out) {
    std::size_t end = out.size();
    if (end > 0 && out[end - 1] == U'.') --end;
    if (end == 0) return std::nullopt;
    const char32_t letter = out[end - 1];
    if (letter != U'n' && letter != U'N') return std::nullopt;
    // The letter must stand alone: "N" qualifies, but the "n" of "in" does not.
    if (end >= 2 && isLetterOrNumber(out[end - 2])) return std::nullopt;
    return letter;
}

bool endsWithLoneOne(const std::u32string& out) {
    std::size_t end = out.size();
    while (end > 0 && isTreskoWhitespace(out[end - 1])) --end;
    if (end == 0 || out[end - 1] != U'1') return false;
    if (end == 1) return true;
    const char32_t before = out[end - 2];
    // The "1" of "21", "0.1" or "1,1" is part of a longer number and takes the plural.
    return !isAsciiDigit(before) && before != U',' && before != U'.';
}

bool endsWithDigitThenSpace(const std::u32string& out) {
    // Needs both the digit and the gap; "5" with no space after it fails, as there is nothing to
    // close up.
    if (out.empty() || !isTreskoWhitespace(out.back())) return false;
    std::size_t end = out.size();
    while (end > 0 && isTreskoWhitespace(out[end - 1])) --end;
    return end > 0 && isAsciiDigit(out[end - 1]);
}

std::u32string powerWords(const std::u32string& exponent) {
    if (exponent == U"2") return U"squared";
    if (exponent == U"3") return U"cubed";
    // Other exponents are kept as digits, sign included, so "-2" gives "to the power of -2" and
    // not "squared".
    return U"to the power of " + exponent;
}

bool isCurrencySymbol(char32_t c) {
    return c == U'$' || c == 0x00A2 || c == 0x00A3 || c == 0x00A5 || c == 0x20AC;
}

std::string trimTrailingQuotes(std::string text) {
    while (!text.empty() && text.back() == '"') text.pop_back();
    // One apostrophe goes only if punctuation stands before it, so the possessive in "the dogs'"
    // survives, while a closing quote after "left." is dropped.
    if (text.size() >= 2 && text.back() == '\'') {
        const char before = text[text.size() - 2];
        if (before == '.' || before == '!' || before == '?' || before == ',' || before == ';') text.pop_back();
    }
    return text;
}

// One step at s[i]; gives how many scalars it used.
std::size_t normalizeStep(const std::u32string& s, std::size_t i, std::optional<char32_t> prev, TreskoOutput& out) {
    // The first matching rule wins, so the order of the checks matters: narrow cases come before
    // the broad symbol and space tests that would swallow them. prev is input, while out holds
    // what has been written. Each return is at least 1, which keeps the caller's loop moving.
    const char32_t e = s[i];
    const auto next = [&](std::size_t k) -> std::optional<char32_t> {
        return i + k < s.size() ? std::optional(s[i + k]) : std::nullopt;
    };
    if (e == 0x2605 || e == 0x2606) {
        std::size_t end = i;
        long filled = 0;
        long empty = 0;
        while (end < s.size() && (s[end] == 0x2605 || s[end] == 0x2606)) {
            (s[end] == 0x2605 ? filled : empty) += 1;
            ++end;
        }
        // A half is taken only straight after the run, and it counts as one star in the total.
        // Three filled stars, one empty and a half give "3.5 out of 5 stars"; three filled and a
        // half give "3.5 stars".
        const bool half = end < s.size() && s[end] == 0x00BD;
        if (half) ++end;
        std::u32string text = digitsOf(filled);
        if (half) text += U".5";
        if (empty > 0) text += U" out of " + digitsOf(filled + empty + (half ? 1 : 0));
        text += U" stars";
        appendSpacedWords(out, text);
        return end - i;
    }
    // Has to precede the space test, whose range includes the ornamental quotes from U+275B.
    if (const auto ascii = quoteOrDash(e)) {
        out.appendScalar(*ascii);
        return 1;
    }
    // An en dash between digits, spaced or not, is a score's or a range's
    // ("2\u20130", "88 \u2013 7"), read as its hyphen.
    if (e == 0x2013) {
        const std::u32string& written = out.scalars;
        // The left digit is looked up in the output and the right one in the input, with at most
        // one plain space skipped on either side. The size checks keep both lookups in bounds at
        // the ends of the text.
        const std::size_t back = !written.empty() && written.back() == U' ' ? 1 : 0;
        const std::size_t ahead = i + 1 < s.size() && s[i + 1] == U' ' ? 2 : 1;
        if (written.size() > back && isAsciiDigit(written[written.size() - 1 - back]) && i + ahead < s.size() &&
            isAsciiDigit(s[i + ahead])) {
            out.appendScalar(U'-');
            return 1;
        }
    }
    // Must run before the degree rule, or "N°5" would be read as degrees. The letter and its
    // optional stop are already written, so they are taken back and replaced: "N.º 5" becomes
    // "Number 5".
    if (e == 0x00BA || e == 0x00B0) {
        if (const auto letter = numberLetterAtEnd(out.scalars)) {
            if (out.scalars.back() == U'.') out.scalars.pop_back();
            out.scalars.pop_back();
            appendSpacedWords(out, *letter == U'N' ? U"Number" : U"number");
            return 1;
        }
    }
    if (e == 0x00B0) {
        // The test for a lone one sees the output before the word is added: "1°" gives "1 degree"
        // and "21°" gives "21 degrees".
        appendSpacedWords(out, endsWithLoneOne(out.scalars) ? U"degree" : U"degrees");
        const auto scale = next(1);
        if (scale && (*scale == U'C' || *scale == U'F')) {
            const auto after = next(2);
            // "C" or "F" is a scale only when no letter or number follows. "20°C" gives "20
            // degrees Celsius" and uses two scalars; otherwise the letter is left for the next
            // step.
            if (!(after && isLetterOrNumber(*after))) {
                out.appendText(*scale == U'C' ? U"Celsius" : U"Fahrenheit");
                return 2;
            }
        }
        return 1;
    }
    if (e >= kFoldFirst) {
        if (const char32_t base = latinFold(e); base != 0) {
            out.appendScalar(base);
            return 1;
        }
    }
    if (const auto sub = subscriptCharacter(e)) {
        out.appendScalar(*sub);
        return 1;
    }
    if (const auto sup = superscriptCharacter(e)) {
        // The whole run is gathered first, so a raised "10" is one exponent and not two.
        std::u32string exponent(1, *sup);
        std::size_t end = i + 1;
        for (; end < s.size(); ++end) {
            const auto more = superscriptCharacter(s[end]);
            if (!more) break;
            exponent += *more;
        }
        // With a base before it the run is a power: "x²" gives "x squared". With none, as in a
        // footnote mark after a space, the plain digits are written.
        if (prev && (*prev == U')' || isLetterOrNumber(*prev))) {
            appendSpacedWords(out, powerWords(exponent));
        } else {
            out.appendText(exponent);
        }
        return end - i;
    }
    if (const auto name = greekLetterName(e)) {
        appendSpacedWords(out, *name);
        return 1;
    }
    if (const auto words = mathSymbolWords(e)) {
        appendSpacedWords(out, *words);
        return 1;
    }
    // Both hearts fall in the range isSpaceLike blanks out, so they are spoken here first. A
    // variation selector after the heart is consumed with it.
    if (e == 0x2665 || e == 0x2764) {
        appendSpacedWords(out, U"love");
        return next(1) == U'\uFE0F' ? 2 : 1;
    }
    // "*67" at the start of a word is "star 67". Any other asterisk falls through to the spacing
    // symbols and becomes a gap.
    if (e == U'*' && (!prev || isTreskoWhitespace(*prev)) && next(1) && isAsciiDigit(*next(1))) {
        appendSpacedWords(out, U"star");
        return 1;
    }
    // "~5" is "about 5"; a tilde not followed by a digit is copied as it is.
    if (e == U'~' && next(1) && isAsciiDigit(*next(1))) {
        appendSpacedWords(out, U"about");
        return 1;
    }
    if (e == 0x00B1) {
        appendSpacedWords(out, U"plus or minus");
        return 1;
    }
    if (isSpacingSymbol(e)) {
        out.ensureSpace();
        return 1;
    }
    if (e == U'=') {
        appendSpacedWords(out, U"equals");
        return 1;
    }
    // A sign with a digit after it belongs to the next amount, so "5 $10" is left alone.
    if (isCurrencySymbol(e) && endsWithDigitThenSpace(out.scalars) && !(next(1) && isAsciiDigit(*next(1)))) {
        // "5 €" becomes "5€", which the money rule reads.
        out.trimTrailingWhitespace();
        out.appendScalar(e);
        return 1;
    }
    // Going through appendScalar also closes up any space before the ellipsis.
    if (e == 0x2026) {
        out.appendScalar(U'.');
        return 1;
    }
    // A colon with text on both sides stays, so "10:30" reaches the rewriter whole. This must come
    // before the next rule, which would turn it into a comma.
    if (e == U':' && prev && !isTreskoWhitespace(*prev) && next(1) && !isTreskoWhitespace(*next(1))) {
        out.appendScalar(U':');
        return 1;
    }
    // Brackets and semicolons become a comma pause: "cat (black) sat" gives "cat, black, sat". If
    // a "." follows the closing bracket, appendScalar removes that comma again, leaving "black.".
    if (e == U'(' || e == U')' || e == U';' || e == U':') {
        out.trimTrailingWhitespace();
        out.appendScalar(U',');
        out.ensureSpace();
        return 1;
    }
    if (isSpaceLike(e)) {
        out.ensureSpace();
        return 1;
    }
    // Ordinary letters, digits and punctuation arrive here, and "." and "," still trigger the
    // cleanup in appendScalar.
    out.appendScalar(e);
    return 1;
}

}  // namespace

char32_t latinFold(char32_t scalar) {
    // Zero means no fold, and the caller keeps the scalar.
    if (scalar < kFoldFirst || scalar >= kFoldEnd) return 0;
    return latinFoldTable()[scalar - kFoldFirst];
}

std::size_t latinFoldTableSize() {
    std::size_t count = 0;
    // Counts the scalars that really fold; the vector itself spans the whole range, mostly as an
    // index.
    for (const char32_t base : latinFoldTable()) count += base != 0 ? 1 : 0;
    return count;
}

std::string normalize(std::string_view text) {
    // "[2001:db8::1]:8080": the brackets only set the port apart; the address rules say the colons.
    auto s = detail::scalarsOf(detail::toUtf8(detail::replaceMatches(
        detail::bracketedIpv6PortPattern(), detail::toUnicode(text),
        [](const std::vector<std::string>& g) { return std::optional<std::string>(g[1] + ":" + g[2]); })));
    // The minus sign reads as the hyphen before a number does.
    for (char32_t& c : s) {
        if (c == 0x2212) c = U'-';
    }
    TreskoOutput out;
    out.scalars.reserve(s.size() + 16);
    std::optional<char32_t> prev;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t used = normalizeStep(s, i, prev, out);
        // Taken before i moves, so prev is the scalar the step began at, even when the step used
        // several.
        prev = s[i];
        i += used;
    }
    // A symbol at the end leaves a space behind it, which would otherwise stay in the text.
    out.trimTrailingWhitespace();
    // Versions, vulgar and slash fractions, hashtags and what joins a
    // serial's pieces the scalar pass left (a half among stars it read): the
    // word rules would keep their signs.
    const auto spoken =
        detail::scalarsOf(EnglishSymbolWords::speakJoins(EnglishSymbolWords::speak(detail::utf8Of(out.scalars))));
    // Quotes are trimmed last, from the finished text, since the earlier stages can still change
    // how it ends.
    return trimTrailingQuotes(TreskoTextRewriter::rewrite(spoken));
}

TextPrompt prepareTextPrompt(std::string_view text) {
    auto scalars = detail::scalarsOf(text);
    for (auto& c : scalars) {
        if (c == U'\r' || c == U'\n') c = U' ';
    }
    std::vector<std::u32string_view> words;
    // The words are views into scalars, so it must not be changed or resized until they have been
    // joined.
    const std::u32string_view all = scalars;
    for (std::size_t k = 0; k < all.size();) {
        while (k < all.size() && isTreskoWhitespace(all[k])) ++k;
        const std::size_t start = k;
        while (k < all.size() && !isTreskoWhitespace(all[k])) ++k;
        if (k > start) words.push_back(all.substr(start, k - start));
    }
    // Returning here also protects the front and back calls below, which need a non-empty string.
    if (words.empty()) return {"", 3};
    std::u32string joined;
    for (const auto& word : words) {
        if (!joined.empty()) joined += U' ';
        joined += word;
    }
    std::u32string first(1, joined.front());
    std::string result = detail::uppercased(detail::utf8Of(first)) + detail::utf8Of(std::u32string_view(joined).substr(1));
    // "hello world" becomes "Hello world.", while text already ending in punctuation is left as it
    // is.
    if (isLetterOrNumber(joined.back())) result += '.';
    // Four words give 3 and five give 1; empty text above gets the short-text value as well.
    return {std::move(result), words.size() < 5 ? 3 : 1};
}

}  // namespace ombrisonic::TreskoTextNormalizer
