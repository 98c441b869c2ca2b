/*
 * Turns written English into speakable words in stages: Roman numerals of lists, IPv6 addresses,
 * the caller's grammar, then addresses, symbols and finally plain numbers. Each stage works on the
 * text the one before it returned, and the later ones catch what the grammar left as written. The
 * number rules are pairs of a pattern and an expand function; a function that returns none
 * declines its match, which leaves it to the rules after it. The order of stages and rules is
 * therefore part of the behaviour.
 */
#include "ombrisonic/tts/frontend/EnglishTextNormalizer.h"

#include "FrontendText.h"
#include "SpokenEnglishForms.h"
#include "ombrisonic/tts/frontend/ElectronicAddressWords.h"
#include "ombrisonic/tts/frontend/EnglishSymbolWords.h"

#include <array>
#include <memory>
#include <vector>

namespace ombrisonic::EnglishTextNormalizer {
namespace {

using detail::compilePattern;
using detail::sayAs;
using detail::spokenUnlessNumeric;
using Groups = std::vector<std::string>;

struct EnglishPatterns {
    // One to seven letters of a single case; seven suffice for "xxxviii" (38), the longest numeral
    // that romanValue knows. Impossible runs such as "(vx)" match too and are refused later by
    // their value of 0.
    std::unique_ptr<icu::RegexPattern> parenthesizedRoman =
        compilePattern(uR"((?<!\p{L})\(([ivx]{1,7}|[IVX]{1,7})\)(?![\p{L}0-9]))");
    // Groups 1 and 3 hold the lead-in and the closing mark, which normalize puts back around the
    // words. The multiline flag lets a numeral open any line, not just the text.
    std::unique_ptr<icu::RegexPattern> listRoman =
        compilePattern(uR"((^[ \t]*|[;:,.]\s)([ivx]{1,7}|[IVX]{1,7})(\)(?![\p{L}0-9])|\.(?=\s)))", UREGEX_MULTILINE);
    // Covers 1 to 39. Every part may be empty, so an empty text matches as well and has the value
    // 0.
    std::unique_ptr<icu::RegexPattern> romanValue = compilePattern(uR"(^(X{0,3})(IX|IV|V?I{0,3})$)");
    std::unique_ptr<icu::RegexPattern> time =
        compilePattern(uR"((?<![A-Za-z0-9.,:])(1[0-2]|[1-9]):([0-5][0-9])\s*([AaPp])(?:\.[Mm]\.?|[Mm])(?![A-Za-z]))");
    std::unique_ptr<icu::RegexPattern> decade =
        compilePattern(uR"((?<![A-Za-z0-9.,:])'?([0-9]{4}|[0-9]{2})s(?![A-Za-z0-9]))");
    std::unique_ptr<icu::RegexPattern> decimal =
        compilePattern(uR"((?<![A-Za-z0-9.,:])([0-9]+)\.([0-9]+)(?![A-Za-z0-9])(?![.,:][0-9]))");
    std::unique_ptr<icu::RegexPattern> ordinal =
        compilePattern(uR"((?<![A-Za-z0-9.,:])([0-9]+)(st|nd|rd|th)(?![A-Za-z]))");
    std::unique_ptr<icu::RegexPattern> leadingZero =
        compilePattern(uR"((?<![A-Za-z0-9.,:])(0[0-9]+)(?![A-Za-z0-9])(?![.,:][0-9]))");
    std::unique_ptr<icu::RegexPattern> year =
        compilePattern(uR"((?<![A-Za-z0-9.,:])([0-9]{4})(?![A-Za-z0-9])(?![.,:][0-9]))");
    // The guards on both sides, shared in large part by the rules above, keep pieces of a longer
    // figure from being read alone: in "10:30" neither the 10 nor the 30 matches.
    std::unique_ptr<icu::RegexPattern> cardinal =
        compilePattern(uR"((?<![A-Za-z0-9.,:])([0-9]+)(?![A-Za-z0-9])(?![.,:][0-9]))");
    // Digits still glued to letters ("A4", "12b", "mp3"), which no rule above
    // read: said apart from them, so none reaches the phonemizer.
    std::unique_ptr<icu::RegexPattern> gluedDigits =
        compilePattern(uR"((?<=[A-Za-z])([0-9]+)(?=[A-Za-z])|(?<=[A-Za-z])([0-9]+)(?![0-9]|[.,:][0-9])|(?<![0-9.,:])([0-9]+)(?=[A-Za-z]))");
};

const EnglishPatterns& englishPatterns() {
    static const EnglishPatterns patterns;
    return patterns;
}

// The ones part of a numeral and its value.
constexpr std::array<std::pair<std::string_view, int>, 10> kRomanOnes{
    {{"", 0}, {"I", 1}, {"II", 2}, {"III", 3}, {"IV", 4}, {"V", 5}, {"VI", 6}, {"VII", 7}, {"VIII", 8}, {"IX", 9}}};

// 0 when the upper-cased text is no numeral of the value pattern.
int romanValue(std::string_view numeral) {
    const auto matches =
        detail::findMatches(*englishPatterns().romanValue, detail::toUnicode(detail::uppercased(numeral)));
    if (matches.empty()) return 0;
    const auto& groups = matches.front().groups;
    int ones = 0;
    for (const auto& [text, value] : kRomanOnes) {
        if (text == groups[2]) ones = value;
    }
    // "xiv" is upper-cased and split into "X" and "IV", giving 4 + 10 * 1 = 14.
    return ones + 10 * static_cast<int>(groups[1].size());
}

// Counts the numerals with a real value under both patterns. normalize uses the total to decide
// whether the text looks like a list.
std::size_t romanNumeralCandidateCount(const icu::UnicodeString& text) {
    std::vector<std::string> collected;
    for (const auto& match : detail::findMatches(*englishPatterns().parenthesizedRoman, text)) {
        collected.push_back(match.groups[1]);
    }
    for (const auto& match : detail::findMatches(*englishPatterns().listRoman, text)) {
        collected.push_back(match.groups[2]);
    }
    std::size_t count = 0;
    for (const auto& numeral : collected) {
        if (romanValue(numeral) > 0) ++count;
    }
    return count;
}

// The stricter test for a lone numeral: "i", "ii" and "iv" pass, while "v", "x", "xx" and anything
// in capitals are refused.
bool isLikelyRomanNumeral(const std::string& s) {
    if (s != detail::lowercased(s)) return false;
    if (s == "i") return true;
    return s.size() >= 2 && s.find_first_not_of('x') != std::string::npos;
}

std::optional<std::string> romanNumeralWords(const std::string& s, bool manyCandidates) {
    // With two or more candidates each valid numeral is read, so "(v)" is taken next to "(vi)" but
    // not by itself.
    if (!manyCandidates && !isLikelyRomanNumeral(s)) return std::nullopt;
    const int value = romanValue(s);
    if (value < 1) return std::nullopt;
    return spokenUnlessNumeric(sayAs(std::to_string(value), "cardinal"));
}

std::optional<std::string> expandTime(const Groups& g) {
    auto words = detail::clockWords(g[1] + ":" + g[2]);
    if (!words) return std::nullopt;
    // Group 3 is just the first letter of the marker, so "PM", "pm" and "p.m." all end in " p m".
    return *words + (detail::lowercased(g[3]) == "p" ? " p m" : " a m");
}

std::optional<std::string> expandDecade(const Groups& g) { return detail::decadeWords(g[1]); }

std::optional<std::string> expandDecimal(const Groups& g) {
    const auto whole = sayAs(g[1], "cardinal");
    const auto fraction = sayAs(g[2], "digits");
    // Both halves must have become words; otherwise the match is declined whole rather than half
    // read. The fraction is read digit by digit, so 3.14 ends in one, four and not fourteen.
    if (detail::containsNumeric(whole) || detail::containsNumeric(fraction)) return std::nullopt;
    return whole + " point " + fraction;
}

std::optional<std::string> expandOrdinal(const Groups& g) {
    const auto n = detail::parseStrictInt64(g[1]);
    if (!n) return std::nullopt;
    const auto lastTwo = *n % 100;
    const auto last = *n % 10;
    std::string_view suffix = "th";
    // 11, 12 and 13 keep "th", also in 111 or 212. A wrong ending such as "21th" is declined here,
    // and expandGluedDigits later parts the number from the letters.
    if (lastTwo != 11 && lastTwo != 12 && lastTwo != 13) {
        if (last == 1) suffix = "st";
        if (last == 2) suffix = "nd";
        if (last == 3) suffix = "rd";
    }
    if (detail::lowercased(g[2]) != suffix) return std::nullopt;
    return spokenUnlessNumeric(sayAs(g[1], "ordinal"));
}

std::optional<std::string> expandLeadingZeroNumber(const Groups& g) { return spokenUnlessNumeric(sayAs(g[1], "digits")); }

std::optional<std::string> expandYear(const Groups& g) {
    const auto n = detail::parseStrictInt64(g[1]);
    // Four digits outside this range, such as 2500, fall through to the cardinal rule.
    if (!n || *n < 1000 || *n > 2099) return std::nullopt;
    return spokenUnlessNumeric(sayAs(g[1], "year"));
}

std::optional<std::string> expandCardinal(const Groups& g) { return spokenUnlessNumeric(sayAs(g[1], "cardinal")); }

// A leading zero or a run of five digits or more said digit by digit, as a serial's.
// A space on each side a letter touches.
std::optional<std::string> expandGluedDigits(const Groups& g) {
    // The group that matched tells where the letters are: 1 on both sides, 2 before, 3 after.
    const std::string& digits = !g[1].empty() ? g[1] : !g[2].empty() ? g[2] : g[3];
    // "A1234" is read as a number, "A12345" and "a007" digit by digit; a single 0 stays a number.
    const bool spelled = digits.size() > 4 || (digits.size() > 1 && digits.front() == '0');
    const auto words = spokenUnlessNumeric(sayAs(digits, spelled ? "digits" : "cardinal"));
    if (!words) return std::nullopt;
    // "mp3" gets a space before the word, "12b" one after it, "A4B" both.
    return (g[3].empty() ? " " : "") + *words + (g[2].empty() ? " " : "");
}

icu::UnicodeString applyFallbackRules(const icu::UnicodeString& text) {
    const auto& p = englishPatterns();
    // Specific forms come first. The cardinal pattern also fits years and numbers with a leading
    // zero, and the last rule would split "21st" or "1990s" into digits and letters.
    auto out = detail::replaceMatches(*p.time, text, expandTime);
    out = detail::replaceMatches(*p.decade, out, expandDecade);
    out = detail::replaceMatches(*p.decimal, out, expandDecimal);
    out = detail::replaceMatches(*p.ordinal, out, expandOrdinal);
    out = detail::replaceMatches(*p.leadingZero, out, expandLeadingZeroNumber);
    out = detail::replaceMatches(*p.year, out, expandYear);
    out = detail::replaceMatches(*p.cardinal, out, expandCardinal);
    return detail::replaceMatches(*p.gluedDigits, out, expandGluedDigits);
}

}  // namespace

std::string normalize(std::string_view text, const GrammarCall& grammar) {
    auto working = detail::toUnicode(text);
    if (const auto candidates = romanNumeralCandidateCount(working); candidates > 0) {
        // Fixed before any replacement, so the parenthesized numerals rewritten in the first pass
        // still count for the list pass.
        const bool many = candidates > 1;
        working = detail::replaceMatches(*englishPatterns().parenthesizedRoman, working,
                                         [many](const Groups& g) -> std::optional<std::string> {
                                             auto words = romanNumeralWords(g[1], many);
                                             if (!words) return std::nullopt;
                                             return "(" + *words + ")";
                                         });
        working = detail::replaceMatches(*englishPatterns().listRoman, working,
                                         [many](const Groups& g) -> std::optional<std::string> {
                                             auto words = romanNumeralWords(g[2], many);
                                             if (!words) return std::nullopt;
                                             return g[1] + *words + g[3];
                                         });
    }
    // The grammar reads what it knows; the addresses, symbols and numbers it
    // left as written (or all of them, when it read nothing) are said by the
    // rules here, so each is read exactly once and none reaches the phonemizer raw.
    const auto handed = EnglishSymbolWords::spellIpv6Addresses(detail::toUtf8(working));
    const auto read = grammar(handed, "en");
    // True just when the grammar gave a text that really differs, so the dereference below has a
    // value. On no result or an equal one, the rules go on with the text that was handed over.
    const bool changed = read && !detail::canonicallyEqual(*read, handed);
    const auto addressesSaid =
        ElectronicAddressWords::speak(changed ? *read : handed, ElectronicAddressWords::Reading::englishCapitals);
    // Addresses are said first because speakSigns would turn the slash in "example.com/docs" into
    // a word. Numbers come last because the symbol rules match on digits: "4.2.1" becomes "4 point
    // 2 point 1", and the fallback rules then read the three numbers.
    const auto symbolsSaid = EnglishSymbolWords::speakSigns(EnglishSymbolWords::speak(addressesSaid));
    return detail::toUtf8(applyFallbackRules(detail::toUnicode(symbolsSaid)));
}

}  // namespace ombrisonic::EnglishTextNormalizer
