#include "ombrisonic/tts/frontend/EnglishSymbolWords.h"

#include "FrontendText.h"
#include "SignSteps.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

namespace ombrisonic::EnglishSymbolWords {
namespace {

struct SymbolPatterns {
    // A word that names a version, or a "v" glued to the number; the number of
    // two to four parts.
    std::unique_ptr<icu::RegexPattern> namedVersion = detail::compilePattern(
        uR"((?<![A-Za-z0-9.])(?:((?:[Vv]ersion|[Rr]elease|[Uu]pdate|[Bb]uild|[Ff]irmware|[Pp]atch)\s+)[Vv]?|([Vv]))([0-9]+(?:\.[0-9]+){1,3})(?![0-9]|\.[0-9]))");
    // Three or four parts alone ("4.2.1"), each of three digits at most: no
    // decimal, no date of this form, no telephone number ("555.123.4567",
    // "+420.302.27.192"); or a build's part of four or five digits after a
    // first part of one or two ("10.0.19045", "10.0.22631.4602").
    std::unique_ptr<icu::RegexPattern> bareVersion = detail::compilePattern(
        uR"((?<![A-Za-z0-9.,+])([0-9]{1,3}(?:\.[0-9]{1,3}){2,3}|(?=[0-9]{1,2}(?:\.[0-9]{1,5}){0,2}\.[1-9][0-9]{3})[0-9]{1,2}(?:\.[0-9]{1,5}){2,3})(?![0-9]|\.[0-9]))");
    // A colon inside a ratio ("3:1").
    std::unique_ptr<icu::RegexPattern> ratio = detail::compilePattern(uR"((?<![0-9:.])([0-9]+):([0-9]+)(?![0-9:]|\.[0-9]))");
    // A currency sign after its amount ("45 €", "12.50 $"), which the number
    // rules read without the sign.
    std::unique_ptr<icu::RegexPattern> signAfter = detail::compilePattern(
        uR"((?<![A-Za-z0-9.,])([0-9]+(?:[.,][0-9]+)?|[A-Za-z]+)\s?([\u20AC\u00A3\u00A5$])(?![0-9A-Za-z]))");
    // Percent and degree signs after an amount the number rules did not
    // take ("0.3 %", "0°C").
    // A slash joining the pieces of a serial or of words ("A four/A five",
    // "B/C"), with a letter on one side at least: numbers on both sides are
    // fractions and dates, the number rules' to read. "and/or" is "and or".
    std::unique_ptr<icu::RegexPattern> joiningSlash =
        detail::compilePattern(uR"((?<=[A-Za-z])/(?=[A-Za-z0-9])|(?<=[0-9])/(?=[A-Za-z]))");
    std::unique_ptr<icu::RegexPattern> andOr = detail::compilePattern(uR"((?i)(?<![A-Za-z])(and)/(or)(?![A-Za-z]))");
    std::unique_ptr<icu::RegexPattern> percent =
        detail::compilePattern(uR"((?<=[0-9A-Za-z])\s?%(?![0-9A-Za-z]))");
    std::unique_ptr<icu::RegexPattern> degrees =
        detail::compilePattern(uR"((?<=[0-9A-Za-z])\s?\u00B0\s?([CFK])?(?![A-Za-z]))");
    // One before an amount the number rules did not take ("$0").
    std::unique_ptr<icu::RegexPattern> signBefore = detail::compilePattern(
        uR"((?<![A-Za-z0-9])([\u20AC\u00A3\u00A5$])\s?([0-9]+(?:\.[0-9]+)?)(?![0-9]))");
    // A sign before a number that joins it to nothing before: "~50", and
    // "+616" unless more groups of digits follow (a telephone number).
    std::unique_ptr<icu::RegexPattern> leadingSign = detail::compilePattern(
        uR"((?<![A-Za-z0-9.,+\-~=/:])(?<![0-9]\s)(~|\+(?=[0-9]+(?:[.,][0-9]+)?(?![0-9.,]*[0-9]|[\s\-/]*[0-9(])))\s?(?=[0-9]))");
};

const SymbolPatterns& symbolPatterns() {
    static const SymbolPatterns patterns;
    return patterns;
}

// The words of each vulgar fraction alone, and after a whole number.
struct VulgarFraction {
    std::string_view character;
    std::string_view alone;
    std::string_view afterWhole;
};

constexpr std::array<VulgarFraction, 18> kVulgarFractions{{
    {"\u00BC", "one quarter", "a quarter"},   {"\u00BD", "one half", "a half"},
    {"\u00BE", "three quarters", "three quarters"}, {"\u2150", "one seventh", "one seventh"},
    {"\u2151", "one ninth", "one ninth"},     {"\u2152", "one tenth", "one tenth"},
    {"\u2153", "one third", "a third"},       {"\u2154", "two thirds", "two thirds"},
    {"\u2155", "one fifth", "one fifth"},     {"\u2156", "two fifths", "two fifths"},
    {"\u2157", "three fifths", "three fifths"}, {"\u2158", "four fifths", "four fifths"},
    {"\u2159", "one sixth", "one sixth"},     {"\u215A", "five sixths", "five sixths"},
    {"\u215B", "one eighth", "an eighth"},    {"\u215C", "three eighths", "three eighths"},
    {"\u215D", "five eighths", "five eighths"}, {"\u215E", "seven eighths", "seven eighths"},
}};

// "4.2.1" -> "4 point 2 point 1".
std::string pointed(std::string_view number) { return detail::signs::pointed(number, " point "); }

using detail::signs::tagWords;

struct CurrencyName {
    std::string_view sign;
    std::string_view one;
    std::string_view many;
};
constexpr std::array<CurrencyName, 4> kCurrencyNames{{
    {"\u20AC", "euro", "euros"}, {"\u00A3", "pound", "pounds"}, {"\u00A5", "yen", "yen"}, {"$", "dollar", "dollars"}}};

constexpr std::array<std::string_view, 10> kDigitWords{"zero", "one", "two",   "three", "four",
                                                       "five", "six", "seven", "eight", "nine"};

constexpr std::array<std::string_view, 11> kDenominators{
    "", "", "half", "third", "quarter", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth"};

}  // namespace

std::string speak(std::string_view text) {
    const auto& p = symbolPatterns();
    const auto& shared = detail::signs::patterns(detail::signs::Letters::ascii);
    // The minus sign reads as the hyphen before a number does.
    std::string folded(text);
    for (std::size_t at = folded.find("\u2212"); at != std::string::npos; at = folded.find("\u2212", at)) {
        folded.replace(at, 3, "-");
    }
    auto out = detail::replaceMatches(*p.leadingSign, detail::toUnicode(folded), [](const std::vector<std::string>& g) {
        return std::optional<std::string>(g[1] == "~" ? "about " : "plus ");
    });
    out = detail::replaceMatches(*p.namedVersion, out, [](const std::vector<std::string>& g) {
        const std::string word = g[2].empty() ? detail::trimInlineWhitespace(g[1]) : std::string("version");
        return std::optional<std::string>(word + " " + pointed(g[3]));
    });
    out = detail::replaceMatches(*p.bareVersion, out, [](const std::vector<std::string>& g) {
        return std::optional<std::string>(pointed(g[1]));
    });
    out = detail::replaceMatches(*shared.fraction, out, [](const std::vector<std::string>& g) -> std::optional<std::string> {
        for (const auto& row : kVulgarFractions) {
            if (row.character != g[2]) continue;
            if (g[1].empty()) return std::string(row.alone);
            return g[1] + " and " + std::string(row.afterWhole);
        }
        return std::nullopt;
    });
    out = detail::replaceMatches(*shared.slashFraction, out, [](const std::vector<std::string>& g) -> std::optional<std::string> {
        const int top = std::stoi(g[1]);
        const int bottom = std::stoi(g[2]);
        if (top >= bottom) return std::nullopt;
        return g[1] + " " + std::string(kDenominators[static_cast<std::size_t>(bottom)]) + (top == 1 ? "" : "s");
    });
    out = detail::replaceMatches(*shared.hashtag, out, [](const std::vector<std::string>& g) {
        return std::optional<std::string>("hashtag " + tagWords(g[1]));
    });
    out = detail::replaceMatches(*shared.numberSign, out, [](const std::vector<std::string>& g) {
        return std::optional<std::string>("number " + g[1]);
    });
    return detail::toUtf8(out);
}

std::string speakSigns(std::string_view text) {
    const auto& p = symbolPatterns();
    const auto& shared = detail::signs::patterns(detail::signs::Letters::ascii);
    auto out = detail::replaceMatches(*p.signAfter, detail::toUnicode(text), [](const std::vector<std::string>& g) -> std::optional<std::string> {
        for (const auto& row : kCurrencyNames) {
            if (row.sign != g[2]) continue;
            const bool one = g[1] == "1" || detail::lowercased(g[1]) == "one";
            return g[1] + " " + std::string(one ? row.one : row.many);
        }
        return std::nullopt;
    });
    out = detail::replaceMatches(*p.signBefore, out, [](const std::vector<std::string>& g) -> std::optional<std::string> {
        for (const auto& row : kCurrencyNames) {
            if (row.sign == g[1]) return g[2] + " " + std::string(g[2] == "1" ? row.one : row.many);
        }
        return std::nullopt;
    });
    out = detail::replaceMatches(*p.percent, out, [](const std::vector<std::string>&) {
        return std::optional<std::string>(" percent");
    });
    out = detail::replaceMatches(*p.degrees, out, [](const std::vector<std::string>& g) {
        const std::string scale = g[1] == "C" ? " Celsius" : g[1] == "F" ? " Fahrenheit" : g[1] == "K" ? " Kelvin" : "";
        return std::optional<std::string>(" degrees" + scale);
    });
    out = detail::replaceMatches(*shared.plus, out, [](const std::vector<std::string>&) { return std::optional<std::string>(" plus "); });
    out = detail::replaceMatches(*shared.equals, out, [](const std::vector<std::string>&) {
        return std::optional<std::string>(" equals ");
    });
    out = detail::replaceMatches(*shared.ampersand, out, [](const std::vector<std::string>&) {
        return std::optional<std::string>(" and ");
    });
    out = detail::replaceMatches(*p.ratio, out, [](const std::vector<std::string>& g) -> std::optional<std::string> {
        if (g[2].size() == 2 && g[1].size() <= 2) return std::nullopt;  // clock-shaped: the time rules' to read
        return g[1] + " to " + g[2];
    });
    out = detail::replaceMatches(*shared.mention, out, [](const std::vector<std::string>& g) {
        return std::optional<std::string>("at " + tagWords(g[1]));
    });
    return speakJoins(detail::toUtf8(out));
}

std::string speakJoins(std::string_view text) {
    // In a word with letters, a hyphen or slash between two digits parts two
    // pieces ("k6-8-3", "x7/200"): no range, score or fraction. The hyphen
    // is a pause, the slash said. Words are taken before any slash is said.
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::string parted;
    parted.reserve(text.size());
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find_first_of(" \t\n", start);
        if (end == std::string_view::npos) end = text.size();
        bool letters = false;
        for (std::size_t k = start; k < end; ++k) letters = letters || isLetter(text[k]);
        for (std::size_t k = start; k < end; ++k) {
            const char c = text[k];
            const bool betweenDigits = letters && k > start && k + 1 < end && isDigit(text[k - 1]) && isDigit(text[k + 1]);
            if (betweenDigits && c == '-') parted += ' ';
            else if (betweenDigits && c == '/') parted += " slash ";
            else parted += c;
        }
        if (end < text.size()) parted += text[end];
        start = end + 1;
    }
    const auto& p = symbolPatterns();
    auto out = detail::replaceMatches(*p.andOr, detail::toUnicode(parted), [](const std::vector<std::string>& g) {
        return std::optional<std::string>(g[1] + " " + g[2]);
    });
    out = detail::replaceMatches(*p.joiningSlash, out, [](const std::vector<std::string>&) {
        return std::optional<std::string>(" slash ");
    });
    return detail::toUtf8(out);
}

std::string spellIpv6Addresses(std::string_view text) {
    // "[2001:db8::1]:8080": the port after a colon too, the brackets gone.
    const auto unbracketed = detail::replaceMatches(detail::bracketedIpv6PortPattern(), detail::toUnicode(text),
                                                    [](const std::vector<std::string>& g) {
                                                        return std::optional<std::string>(g[1] + ":" + g[2]);
                                                    });
    const auto out = detail::replaceMatches(detail::ipv6AddressPattern(), unbracketed, [](const std::vector<std::string>& g) {
        std::string spoken;
        for (const char c : g[1]) {
            if (!spoken.empty()) spoken += ' ';
            if (c == ':') spoken += "colon";
            else if (c >= '0' && c <= '9') spoken += kDigitWords[static_cast<std::size_t>(c - '0')];
            else spoken += static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
        }
        return std::optional<std::string>(spoken);
    });
    return detail::toUtf8(out);
}

}  // namespace ombrisonic::EnglishSymbolWords
