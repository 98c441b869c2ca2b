/*
 * Rewrites English text so that numbers, times, amounts and addresses become words, and supplies
 * the character sets used to classify phonemes and punctuation. normalize runs a fixed chain of
 * regex passes over one string, each reading the output of the one before, so specific forms must
 * come ahead of general ones. Many passes turn only the notation into words and leave plain
 * digits, which the last pass speaks through spokenNumber. foldPunctuation and expandAbbreviations
 * are separate steps that normalize does not call. The patterns and sets are built on first use
 * and only read afterwards.
 */
#include "ombrisonic/tts/luxtts/LuxTtsEnglishNormalizer.h"

#include "LuxTtsPatterns.h"
#include "LuxTtsSpokenForms.h"

#include "ombrisonic/tts/frontend/ElectronicAddressWords.h"
#include "ombrisonic/tts/frontend/EnglishSymbolWords.h"
#include "ombrisonic/tts/frontend/Graphemes.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <array>
#include <charconv>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ombrisonic::LuxTtsEnglishNormalizer {
namespace {

using luxtts_patterns::compile;
using luxtts_patterns::replaceMatches;
using luxtts_patterns::utf16;
using luxtts_patterns::utf8;

// Applied from top to bottom, each fold to the result of those above it. The order matters for the
// last entry: three ideographic full stops first become "..." and only then a single ellipsis.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kPunctuationFolds{{
    {"\uFF0C", ","},
    {"\u3002", "."},
    {"\uFF01", "!"},
    {"\uFF1F", "?"},
    {"\uFF1B", ";"},
    {"\uFF1A", ":"},
    {"\u3001", ","},
    {"\u2018", "'"},
    {"\u201C", "\""},
    {"\u201D", "\""},
    {"\u2019", "'"},
    {"\u22EF", "\u2026"},
    {"\u00B7\u00B7\u00B7", "\u2026"},
    {"\u30FB\u30FB\u30FB", "\u2026"},
    {"...", "\u2026"},
}};

// Keys must be lower-case ASCII letters, because the pattern builder derives each capital by
// arithmetic. The expansions serve as ICU replacement templates, where a dollar sign or backslash
// would have a special meaning.
constexpr std::array<std::pair<const char*, const char*>, 20> kAbbreviations{{
    {"mrs", "misess"},   {"mr", "mister"},     {"dr", "doctor"},       {"st", "saint"},
    {"co", "company"},   {"jr", "junior"},     {"maj", "major"},       {"gen", "general"},
    {"drs", "doctors"},  {"rev", "reverend"},  {"lt", "lieutenant"},   {"hon", "honorable"},
    {"sgt", "sergeant"}, {"capt", "captain"},  {"esq", "esquire"},     {"ltd", "limited"},
    {"col", "colonel"},  {"ft", "fort"},       {"etc", "et cetera"},   {"btw", "by the way"},
}};

// Indexed by value, 0 to 19.
constexpr std::array<std::string_view, 20> kOnes{
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
    "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// Indexed by the tens digit. The first two stay empty because numberWords takes everything under
// 20 from kOnes.
constexpr std::array<std::string_view, 10> kTens{"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy",
                                                 "eighty", "ninety"};
// Must stay in descending order: numberWords takes each scale out once and carries the remainder
// to the next.
constexpr std::array<std::pair<std::int64_t, std::string_view>, 4> kScales{{
    {1'000'000'000'000, "trillion"}, {1'000'000'000, "billion"}, {1'000'000, "million"}, {1'000, "thousand"}}};
// Cardinals whose ordinal is not made by adding "th" or turning a final "y" into "ieth".
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kOrdinalExceptions{{
    {"one", "first"}, {"two", "second"}, {"three", "third"}, {"five", "fifth"},
    {"eight", "eighth"}, {"nine", "ninth"}, {"twelve", "twelfth"}}};

// The whole match is replaced by group 1 with the character exchanged, so the group has to span
// the entire match or the rest of it is lost. With a comma and an empty replacement "1,234,567"
// becomes "1234567".
std::string replaceCharacterInMatches(const icu::RegexPattern& pattern, std::string_view text, char character,
                                      std::string_view replacement) {
    return replaceMatches(pattern, text, [&](const std::vector<std::string>& groups) {
        std::string out;
        for (const char c : groups.size() > 1 ? groups[1] : std::string()) {
            if (c == character) {
                out += replacement;
            } else {
                out += c;
            }
        }
        return out;
    });
}

// ASCII digits read as int64; nothing when empty, not digits or too large.
std::optional<std::int64_t> luxTtsInt64(std::string_view digits) {
    std::int64_t value = 0;
    if (digits.empty()) return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Both tests are needed: from_chars reports overflow as an error, but stops without one at the
    // first character that is no digit, so "12a" would otherwise read as 12.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The compiled patterns of normalize and expandAbbreviations. The callbacks in normalize read
// capture groups by number, so a group added or removed here must be matched there.
struct LuxTtsPatterns {
    std::vector<std::pair<std::unique_ptr<icu::RegexPattern>, icu::UnicodeString>> abbreviations;
    std::unique_ptr<icu::RegexPattern> thousands = compile("([0-9][0-9\\,]+[0-9])");
    std::unique_ptr<icu::RegexPattern> pounds = compile("\u00A3([0-9\\,]*[0-9]+)");
    // The last character must be a digit, so the full stop that ends a sentence after "$5." stays
    // outside the amount.
    std::unique_ptr<icu::RegexPattern> dollars = compile("\\$([0-9\\.\\,]*[0-9]+)");
    std::unique_ptr<icu::RegexPattern> fractions = compile("([0-9]+)/([0-9]+)");
    std::unique_ptr<icu::RegexPattern> decimals = compile("([0-9]+\\.[0-9]+)");
    std::unique_ptr<icu::RegexPattern> percentages = compile("([0-9\\.\\,]*[0-9]+%)");
    std::unique_ptr<icu::RegexPattern> ordinals = compile("[0-9]+(st|nd|rd|th)");
    std::unique_ptr<icu::RegexPattern> numbers = compile("[0-9]+");
    // Group 1 is the hour from 0 to 23, group 2 the minute, group 3 the "a" or "p" if one follows.
    // The lookarounds keep it from taking part of a longer run such as "6:45:30" or "12:345".
    std::unique_ptr<icu::RegexPattern> times = compile(
        "(?<![0-9:.,])([01]?[0-9]|2[0-3]):([0-5][0-9])(?![0-9]|:[0-9])(?:\\s*([AaPp])\\.?[Mm]\\.?(?![A-Za-z]))?");
    // Takes two or four digits with or without an apostrophe, such as "'90s" and "1990s". It also
    // matches "45s", which decadeWords then turns down.
    std::unique_ptr<icu::RegexPattern> decades =
        compile("(?<![A-Za-z0-9.,:])'?([0-9]{4}|[0-9]{2})s(?![A-Za-z0-9])");
    // "06:45:30": hours, minutes and seconds.
    std::unique_ptr<icu::RegexPattern> clockSeconds = compile(
        "(?<![0-9:.,])([01]?[0-9]|2[0-3]):([0-5][0-9]):([0-5][0-9])(?![0-9]|:[0-9])");
    // "localhost:8080", "example.com:443": a host and its port, said digit by digit.
    std::unique_ptr<icu::RegexPattern> ports =
        compile("(?<![A-Za-z0-9.])(localhost|[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+):([0-9]{1,5})(?![0-9])");
    // "co.uk", "example.org": lower-case labels joined by full stops.
    std::unique_ptr<icu::RegexPattern> domains = compile(
        "(?<![A-Za-z0-9.@/])([a-z][a-z0-9-]*(?:\\.[a-z][a-z0-9-]*)*\\.[a-z]{2,4})(?![A-Za-z0-9]|\\.[A-Za-z0-9])");
    // "$3.2M", "$5 billion": an amount with its scale.
    std::unique_ptr<icu::RegexPattern> scaledDollars = compile(
        "\\$([0-9]+(?:\\.[0-9]+)?)\\s?([KkMmBbTt]|thousand|million|billion|trillion)(?![A-Za-z0-9])");
    // "2h 30m", "1h30m": hours and minutes; then "45s", "10 min", "90 sec", "3h", "883ms"
    // (three digits at most: "1995s" is no span of time).
    std::unique_ptr<icu::RegexPattern> hoursMinutes =
        compile("(?<![A-Za-z0-9.,])([0-9]+)\\s?h\\s?([0-9]+)\\s?m(?:in)?(?![A-Za-z0-9])");
    std::unique_ptr<icu::RegexPattern> timeUnits = compile(
        "(?<![A-Za-z0-9.,])([0-9]{1,3})\\s?(ms|s|secs?|mins?|h|hrs?)(?![A-Za-z0-9])");
    // "1500ms": milliseconds of any count.
    std::unique_ptr<icu::RegexPattern> milliseconds = compile("(?<![A-Za-z0-9.,])([0-9]+)\\s?ms(?![A-Za-z0-9])");

    LuxTtsPatterns() {
        // Case-insensitive for ASCII letters only: each letter as a class of its two cases.
        for (const auto& [abbreviation, expansion] : kAbbreviations) {
            // Not a label of an address: "co.uk" stays for the address pass.
            std::string pattern = "(?<![.@/])\\b";
            for (const char* c = abbreviation; *c != 0; ++c) {
                pattern += std::string("[") + *c + static_cast<char>(*c - 'a' + 'A') + "]";
            }
            // The word boundary keeps "co" out of "cost" and "mr" out of "mrs". The lookahead
            // rejects a full stop with a letter or digit right behind it, as in "co.uk", but lets
            // "Co." before a space through.
            pattern += "\\b(?!\\.[A-Za-z0-9])";
            abbreviations.emplace_back(compile(pattern.c_str()), utf16(expansion));
        }
    }
};

// A function-local static: compiled on the first call, with initialization that C++ guarantees to
// happen once even when threads race, then shared read-only.
const LuxTtsPatterns& luxTtsPatterns() {
    static const LuxTtsPatterns patterns;
    return patterns;
}

}  // namespace

std::string foldPunctuation(std::string_view text) {
    std::string out(text);
    for (const auto& [from, to] : kPunctuationFolds) {
        std::string next;
        // Matches are taken left to right without overlap, and replaced text is not searched again
        // in the same pass, so four full stops give an ellipsis and one full stop.
        std::size_t start = 0;
        while (true) {
            const std::size_t at = out.find(from, start);
            if (at == std::string::npos) break;
            next.append(out, start, at - start);
            next += to;
            start = at + from.size();
        }
        next.append(out, start);
        out = std::move(next);
    }
    return out;
}

std::string expandAbbreviations(std::string_view text) {
    // "Baker St." is a street; the table's "st" is the saint of "St. Louis".
    icu::UnicodeString current = utf16(luxtts_forms::streets(text));
    for (const auto& [pattern, expansion] : luxTtsPatterns().abbreviations) {
        UErrorCode status = U_ZERO_ERROR;
        // The matcher refers to current without copying it, so the result goes into a separate
        // string first. When ICU reports an error the abbreviation is skipped and the text stays
        // as it was.
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(current, status));
        if (U_FAILURE(status)) continue;
        icu::UnicodeString replaced = matcher->replaceAll(expansion, status);
        if (U_SUCCESS(status)) current = replaced;
    }
    return utf8(current);
}

// Cardinal words without "and", with commas between the scale groups: 1234567 gives "one million,
// two hundred thirty-four thousand, five hundred sixty-seven". The count of each scale is itself
// spoken by recursion, so 10 to the 15th is "one thousand trillion". "zero" comes out only for 0
// itself.
std::string numberWords(std::int64_t n) {
    if (n < 0) return "minus " + numberWords(-n);
    if (n < 20) return std::string(kOnes[static_cast<std::size_t>(n)]);
    if (n < 100) {
        std::string out(kTens[static_cast<std::size_t>(n / 10)]);
        if (n % 10 != 0) out += "-" + std::string(kOnes[static_cast<std::size_t>(n % 10)]);
        return out;
    }
    if (n < 1000) {
        std::string out = std::string(kOnes[static_cast<std::size_t>(n / 100)]) + " hundred";
        if (n % 100 != 0) out += " " + numberWords(n % 100);
        return out;
    }
    std::string out;
    std::int64_t rest = n;
    for (const auto& [value, word] : kScales) {
        if (value > rest) continue;
        if (!out.empty()) out += ", ";
        out += numberWords(rest / value) + " " + std::string(word);
        rest %= value;
    }
    if (rest > 0) {
        if (!out.empty()) out += ", ";
        out += numberWords(rest);
    }
    return out;
}

// Numbers from 1001 to 2999 are read in pairs like years: 1984 is "nineteen eighty-four", 1905
// "nineteen oh five", 1900 "nineteen hundred", 2010 "twenty ten". 2000 to 2009 are split off
// first, or 2000 would come out as "twenty hundred". The spaces around the result keep it apart
// from letters that touched the digits.
std::string spokenNumber(std::int64_t n) {
    if (n >= 1001 && n <= 2999) {
        if (n == 2000) return " two thousand ";
        if (n >= 2001 && n <= 2009) return " two thousand " + numberWords(n % 100) + " ";
        const std::int64_t h = n / 100;
        const std::int64_t t = n % 100;
        if (t == 0) return " " + numberWords(h) + " hundred ";
        if (t < 10) return " " + numberWords(h) + " oh " + numberWords(t) + " ";
        return " " + numberWords(h) + " " + numberWords(t) + " ";
    }
    return " " + numberWords(n) + " ";
}

// Halves and quarters have words of their own; other denominators go through ordinalWords, so 1/8
// is "one eighth" and 2/3 "two thirds".
std::string fractionWords(std::int64_t numerator, std::int64_t denominator) {
    if (denominator == 2) return numerator == 1 ? " one half " : " " + numberWords(numerator) + " halves ";
    if (denominator == 4) return numerator == 1 ? " one quarter " : " " + numberWords(numerator) + " quarters ";
    // More than one part is said in the plural ("two thirds", not "two third").
    return " " + numberWords(numerator) + " " + ordinalWords(numberWords(denominator)) + (numerator == 1 ? " " : "s ");
}

// Only the last word changes, after the last space or hyphen: "twenty-one" becomes "twenty-first",
// "one hundred" becomes "one hundredth", "twenty" becomes "twentieth".
std::string ordinalWords(std::string_view cardinalWords) {
    const std::size_t cut = cardinalWords.find_last_of(" -");
    const std::string_view head = cut == std::string_view::npos ? std::string_view() : cardinalWords.substr(0, cut);
    const std::string_view separator = cut == std::string_view::npos ? std::string_view() : cardinalWords.substr(cut, 1);
    const std::string_view last = cut == std::string_view::npos ? cardinalWords : cardinalWords.substr(cut + 1);
    std::string ordinal;
    for (const auto& [cardinal, exception] : kOrdinalExceptions) {
        if (last == cardinal) ordinal = std::string(exception);
    }
    if (ordinal.empty()) {
        ordinal = last.ends_with('y') ? std::string(last.substr(0, last.size() - 1)) + "ieth" : std::string(last) + "th";
    }
    if (head.empty()) return ordinal;
    return std::string(head) + std::string(separator) + ordinal;
}

// The suffix is ignored and the ordinal is made from the value, so "21st" gives "twenty-first".
// Digits too large for int64 leave the match unchanged.
std::string ordinalFromDigits(std::string_view match) {
    std::size_t digits = 0;
    while (digits < match.size() && match[digits] >= '0' && match[digits] <= '9') ++digits;
    const auto value = luxTtsInt64(match.substr(0, digits));
    if (!value) return std::string(match);
    return ordinalWords(numberWords(*value));
}

// Commas must be gone already, since luxTtsInt64 refuses them. Amounts stay in digits for the
// number pass: "3.50" gives "3 dollars, 50 cents" and "0.99" gives "99 cents". Text with two or
// more full stops is no amount and only gets "dollars" after it.
std::string dollarWords(std::string_view amount) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = amount.find('.', start);
        pieces.push_back(amount.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (pieces.size() >= 3) return " " + std::string(amount) + " dollars ";
    const std::int64_t dollars = luxTtsInt64(pieces[0]).value_or(0);
    // Cents are the first two places: $1.5 is fifty cents.
    std::string centDigits = pieces.size() == 2 ? std::string(pieces[1].substr(0, 2)) : std::string();
    if (centDigits.size() == 1) centDigits += '0';
    const std::int64_t cents = luxTtsInt64(centDigits).value_or(0);
    const std::string dollarUnit = dollars == 1 ? "dollar" : "dollars";
    const std::string centUnit = cents == 1 ? "cent" : "cents";
    if (dollars != 0 && cents != 0) {
        // Printing the parsed value drops a leading zero, so "1.05" says "5 cents"; the digits
        // "05" would be read out one by one by the number pass.
        return " " + std::to_string(dollars) + " " + dollarUnit + ", " + std::to_string(cents) + " " + centUnit + " ";
    }
    if (dollars != 0) return " " + std::to_string(dollars) + " " + dollarUnit + " ";
    if (cents != 0) return " " + std::to_string(cents) + " " + centUnit + " ";
    return " zero dollars ";
}

// 15:00 is "fifteen o'clock", 7:05 "seven oh five", and 3:00 with "p" is "three p m", since
// "o'clock" is said only without a meridiem. The meridiem is a single letter or empty.
std::string clockWords(std::int64_t hours, std::int64_t minutes, std::string_view meridiem) {
    std::string out = " " + numberWords(hours);
    if (minutes == 0) {
        if (meridiem.empty()) out += " o'clock";
    } else if (minutes < 10) {
        out += " oh " + numberWords(minutes);
    } else {
        out += " " + numberWords(minutes);
    }
    if (!meridiem.empty()) out += meridiem == "a" || meridiem == "A" ? " a m" : " p m";
    return out + " ";
}

std::string decadeWords(std::string_view digits) {
    const auto value = luxTtsInt64(digits);
    // An empty result tells the caller to keep the text. It covers "00" and digits not ending in
    // zero, such as "85". The value is tested first, so back() is not reached on empty digits.
    if (!value || *value == 0 || digits.back() != '0') return {};
    // Four digits are read like a year, so "1990" becomes "nineteen nineties" and "1900" "nineteen
    // hundreds"; "90" becomes "nineties".
    std::string words = digits.size() == 4 ? spokenNumber(*value) : " " + numberWords(*value) + " ";
    while (words.ends_with(' ')) words.pop_back();
    // Plural of the last word: ninety -> nineties, hundred -> hundreds.
    if (words.ends_with('y')) return words.substr(0, words.size() - 1) + "ies ";
    return words + "s ";
}

// The number must contain a full stop; without one the whole number would be repeated after
// "point". "3.14" gives "3 point 1 4", where the separated digits make the number pass say each on
// its own.
std::string decimalWords(std::string_view number) {
    const std::size_t dot = number.find('.');
    std::string out = std::string(number.substr(0, dot)) + " point";
    for (const char digit : number.substr(dot + 1)) out += std::string(" ") + digit;  // one by one
    return out;  // a following % still touches the last digit
}

// A unit of time after its number, singular after one.
std::string timeUnit(std::string_view count, std::string_view symbol) {
    // "ms" has to be tested before the first letters, or it would be taken for minutes. Whatever
    // starts with neither "s" nor "m" counts as hours.
    const std::string_view unit = symbol == "ms"              ? "millisecond"
                                  : symbol.starts_with('s') ? "second"
                                  : symbol.starts_with('m') ? "minute"
                                                            : "hour";
    return " " + std::string(count) + " " + std::string(unit) + (count == "1" ? " " : "s ");
}

// Setting bit 0x20 lowers an ASCII letter, so "M" and "million" share a case. Written-out words
// starting with "t" are returned as they are, which tells "thousand" from the lone "T" for
// trillion. The scale must not be empty.
std::string scaleWord(std::string_view scale) {
    switch (scale.front() | 0x20) {
        case 'k': return "thousand";
        case 'm': return "million";
        case 'b': return "billion";
        default: return scale.size() > 1 ? std::string(scale) : "trillion";
    }
}

// The order of the passes is part of the result: each one consumes notation that a later, more
// general one would misread. Replacements bring their own spaces and nothing here collapses them,
// so doubled spaces can remain in the returned text.
std::string normalize(std::string_view text) {
    const LuxTtsPatterns& p = luxTtsPatterns();
    // Addresses first, before any number pass would split them; the lexicon reads
    // the scheme and "www" letter by letter.
    // IPv6 first: its groups would read as counts and clock times.
    std::string out = ElectronicAddressWords::speak(EnglishSymbolWords::spellIpv6Addresses(text),
                                                    ElectronicAddressWords::Reading::englishLetters);
    // Version numbers, vulgar fractions and hashtags; telephone numbers, units and
    // currencies before the number passes would read their digits as counts.
    out = EnglishSymbolWords::speak(out);
    out = luxtts_forms::telephoneNumbers(out);
    // Dates before the fraction pass, scores before the minus pass reads their
    // dash, and what an amount is per before the currency passes.
    out = luxtts_forms::slashedDates(out);
    out = luxtts_forms::scores(out);
    out = luxtts_forms::perUnits(out);
    // Ahead of the domain pass, which would break up the host and leave the port pattern nothing
    // to match. "example.com:443" becomes "example.com colon four four three", and the next pass
    // then speaks the host.
    out = replaceMatches(*p.ports, out, [](const std::vector<std::string>& g) {
        std::string said = " " + g[1] + " colon";
        for (const char digit : g[2]) said += " " + std::string(kOnes[static_cast<std::size_t>(digit - '0')]);
        return said + " ";
    });
    out = replaceMatches(*p.domains, out, [](const std::vector<std::string>& g) {
        std::string said;
        for (const char c : g[1]) said += c == '.' ? std::string(" dot ") : std::string(1, c);
        return " " + said + " ";
    });
    // Read as a duration: "06:45:30" is "six hours forty-five minutes and thirty seconds". Parsing
    // to a number drops the leading zero.
    out = replaceMatches(*p.clockSeconds, out, [](const std::vector<std::string>& g) {
        const auto part = [](const std::string& digits, std::string_view unit) {
            const std::int64_t n = luxTtsInt64(digits).value_or(0);
            return numberWords(n) + " " + std::string(unit) + (n == 1 ? "" : "s");
        };
        return " " + part(g[1], "hour") + " " + part(g[2], "minute") + " and " + part(g[3], "second") + " ";
    });
    // Before the plain dollar pass, which would take "$3.2M" for 3 dollars and 20 cents with a
    // stray M. Here it becomes "3 point 2 million dollars".
    out = replaceMatches(*p.scaledDollars, out, [](const std::vector<std::string>& g) {
        const std::string amount = g[1].find('.') == std::string::npos ? g[1] : decimalWords(g[1]);
        return " " + amount + " " + scaleWord(g[2]) + " dollars ";
    });
    // The pair is handled together because a bare "m" means minutes only after hours; the time
    // unit pass below does not accept it alone. "1h30m" gives "1 hour" and "30 minutes".
    out = replaceMatches(*p.hoursMinutes, out,
                         [](const std::vector<std::string>& g) { return timeUnit(g[1], "h") + timeUnit(g[2], "m"); });
    out = replaceMatches(*p.times, out, [](const std::vector<std::string>& g) {
        return clockWords(luxTtsInt64(g[1]).value_or(0), luxTtsInt64(g[2]).value_or(0), g[3]);
    });
    out = luxtts_forms::secondsInContext(out);
    // Before the time unit pass, so a "90s" still standing here becomes "nineties". When
    // decadeWords returns nothing the match is put back, and "45s" goes on to become "45 seconds".
    out = replaceMatches(*p.decades, out, [](const std::vector<std::string>& g) {
        const std::string words = decadeWords(g[1]);
        return words.empty() ? g[0] : words;
    });
    out = replaceMatches(*p.timeUnits, out, [](const std::vector<std::string>& g) { return timeUnit(g[1], g[2]); });
    out = replaceMatches(*p.milliseconds, out, [](const std::vector<std::string>& g) { return timeUnit(g[1], "ms"); });
    out = luxtts_forms::currencies(out);
    out = luxtts_forms::measures(out);
    // Grouping commas go before any pass that parses a number: "$1,234.50" becomes "$1234.50".
    // Left in, they would make the number pass read "1" and "234" separately.
    out = replaceCharacterInMatches(*p.thousands, out, ',', "");
    out = replaceMatches(*p.pounds, out, [](const std::vector<std::string>& g) { return g[1] + " pounds"; });
    // Before the decimal pass, which would turn "$3.50" into "3 point 5 0" after the sign.
    out = replaceMatches(*p.dollars, out, [](const std::vector<std::string>& g) { return dollarWords(g[1]); });
    out = replaceMatches(*p.fractions, out, [](const std::vector<std::string>& g) {
        return fractionWords(luxTtsInt64(g[1]).value_or(0), luxTtsInt64(g[2]).value_or(1));
    });
    out = replaceMatches(*p.decimals, out, [](const std::vector<std::string>& g) { return decimalWords(g[1]); });
    // Runs after the decimal pass, which leaves the sign on the last digit: "3.5%" becomes "3
    // point 5%" and then "3 point 5 percent".
    out = replaceCharacterInMatches(*p.percentages, out, '%', " percent");
    // Signs none of the passes above read (a currency after its amount, a
    // ratio, a sum, "&", degrees, a handle), in words before the digits go.
    out = EnglishSymbolWords::speakSigns(out);
    // Before the number pass, which would speak the digits of "21st" and leave "st" behind.
    out = replaceMatches(*p.ordinals, out, [](const std::vector<std::string>& g) {
        return " " + ordinalFromDigits(g[0]) + " ";
    });
    // Speaks the digits still left, including those that earlier passes put out on purpose, such
    // as dollar amounts and time counts. It must therefore stay last.
    out = replaceMatches(*p.numbers, out, [](const std::vector<std::string>& g) {
        // A run led by a zero is a code ("007"): digit by digit, zeros said, as
        // the text normalizer reads it.
        if (g[0].size() > 1 && g[0].front() == '0') {
            std::string said;
            for (const char digit : g[0]) said += " " + std::string(kOnes[static_cast<std::size_t>(digit - '0')]);
            return said + " ";
        }
        return spokenNumber(luxTtsInt64(g[0]).value_or(0));
    });
    return out;
}

// Split by grapheme cluster and not by byte, because many phoneme symbols take several bytes in
// UTF-8. Membership tests need a whole cluster, so a symbol joined with a combining mark is a
// different key.
std::set<std::string> characterSet(std::string_view text) {
    const std::vector<std::string> characters = graphemeClusters(text);
    return {characters.begin(), characters.end()};
}

// Like the sets below, built on the first call and kept until the program ends, so callers may
// hold the reference.
const std::set<std::string>& punctuation() {
    static const std::set<std::string> set = characterSet(",.!?;:");
    return set;
}

const std::set<std::string>& vowels() {
    static const std::set<std::string> set =
        characterSet("aeiou\u00E6\u0251\u0250\u0254\u0259\u025B\u025C\u026A\u028A\u028C\u0289\u0252\u025A\u1D7B");
    return set;
}

const std::set<std::string>& stressMarks() {
    static const std::set<std::string> set = characterSet("\u02C8\u02CC");
    return set;
}

const std::set<std::string>& voicelessConsonants() {
    static const std::set<std::string> set = characterSet("ptkf\u03B8s\u0283");
    return set;
}

// Shares "s" and U+0283 with voicelessConsonants, so a symbol can be in both sets and the two
// tests do not exclude each other.
const std::set<std::string>& sibilants() {
    static const std::set<std::string> set = characterSet("sz\u0283\u0292");
    return set;
}

}  // namespace ombrisonic::LuxTtsEnglishNormalizer
