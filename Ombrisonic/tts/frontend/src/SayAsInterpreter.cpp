/*
 * Turns the content of a say-as request into the English words to speak. interpret() trims and
 * lower-cases the kind, then passes the trimmed text to one interpreter, which picks the numbers
 * out of it and builds words with cardinalWords, ordinalWords and yearWords. Those three rest on
 * an ICU spell-out formatter kept for each thread. When no number can be read, the number, year,
 * date, time and fraction kinds hand text back instead of raising an error, while the digit kinds
 * give an empty string.
 */
#include "ombrisonic/tts/frontend/SayAsInterpreter.h"

#include "FrontendText.h"
#include "SayAsWords.h"
#include "ombrisonic/tts/frontend/Graphemes.h"

#include <unicode/rbnf.h>

#include <array>
#include <memory>
#include <vector>

namespace ombrisonic::SayAsInterpreter {
namespace {

using detail::parseStrictInt64;

// Indexed by month number; the blank first entry puts January at 1, and monthName refuses 0 before
// it gets here.
constexpr std::array<std::string_view, 13> kMonthNames{"",     "January", "February",  "March",   "April",
                                                       "May",  "June",    "July",      "August",  "September",
                                                       "October", "November", "December"};
// Indexed by the number itself. ordinalWords reads entries 1 to 19; 0 goes through the formatter
// instead and becomes "zeroth".
constexpr std::array<std::string_view, 20> kOrdinalTable{
    "",          "first",      "second",     "third",      "fourth",     "fifth",     "sixth",
    "seventh",   "eighth",     "ninth",      "tenth",      "eleventh",   "twelfth",   "thirteenth",
    "fourteenth", "fifteenth", "sixteenth",  "seventeenth", "eighteenth", "nineteenth"};
constexpr std::array<std::string_view, 10> kSayAsDigitNames{"zero", "one", "two",   "three", "four",
                                                            "five", "six", "seven", "eight", "nine"};

// The spell-out formatter is not safe to share between threads: one per thread.
icu::RuleBasedNumberFormat* spellOutFormatter() {
    // Built on a thread's first call and owned by that thread, so callers must not delete the
    // pointer or hand it to another thread. A failed build is stored as null and not tried again
    // on that thread; cardinalWords then writes digits.
    thread_local std::unique_ptr<icu::RuleBasedNumberFormat> formatter = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The locale is named outright so that the words do not follow the machine's default
        // locale.
        auto made = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale("en_US_POSIX"),
                                                                 status);
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return formatter.get();
}

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test has to come first: with a suffix longer than the text the subtraction would
    // wrap around and substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Judges each grapheme cluster by its first scalar and keeps it whole, so a mark attached to a
// digit stays with it. With alsoHyphen a "-" is kept wherever it stands: "-1,234 m" gives "-1234".
std::string keepCharacters(std::string_view text, bool alsoHyphen) {
    std::string out;
    for (const auto& character : graphemeClusters(text)) {
        const auto scalars = detail::scalarsOf(character);
        if ((alsoHyphen && character == "-") || (!scalars.empty() && detail::isNumericScalar(scalars.front()))) {
            out += character;
        }
    }
    return out;
}

std::vector<std::string> splitDroppingEmpty(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The <= admits start equal to the size, as after a trailing separator. substr then gives an
    // empty piece, which is dropped, so "7:" yields just "7".
    while (start <= text.size()) {
        const auto end = text.find(separator, start);
        const auto piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty()) pieces.emplace_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return pieces;
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

// Splits by grapheme cluster, not by byte, so an accented letter stays in one piece: "AB1" becomes
// "A B 1".
std::string spellCharacters(std::string_view text) { return joinWords(graphemeClusters(text)); }

std::string interpretCardinal(std::string_view text) {
    // Hyphens are kept so that a minus sign reaches the parser: "-17" becomes "minus seventeen",
    // and "1,234" is read as 1234.
    const auto kept = keepCharacters(text, true);
    if (!kept.empty()) {
        if (auto n = parseStrictInt64(kept)) return cardinalWords(*n);
    }
    return std::string(text);
}

std::string interpretOrdinal(std::string_view text) {
    // The suffix letters fall away before parsing, so "21st" is read as 21 and becomes
    // "twenty-first".
    if (auto n = parseStrictInt64(keepCharacters(text, false))) return ordinalWords(*n);
    return std::string(text);
}

std::string digitWords(std::string_view text) {
    std::vector<std::string> words;
    // Going byte by byte works on UTF-8 because no byte of a multi-byte character lies between '0'
    // and '9'. "4a2" gives "four two"; text without an ASCII digit gives an empty string.
    for (const char c : text) {
        if (c >= '0' && c <= '9') words.emplace_back(kSayAsDigitNames[static_cast<std::size_t>(c - '0')]);
    }
    return joinWords(words);
}

std::vector<std::int64_t> extractNumbers(std::string_view text) {
    static const auto pattern = detail::compilePattern(u"\\d+");
    std::vector<std::int64_t> numbers;
    for (const auto& match : detail::findMatches(*pattern, detail::toUnicode(text))) {
        // "3/15/2024" gives 3, 15 and 2024. A run of digits that does not parse, such as one too
        // large for 64 bits, is left out, and the numbers after it move up one position.
        if (auto n = parseStrictInt64(match.groups[0])) numbers.push_back(*n);
    }
    return numbers;
}

std::optional<std::string> monthName(std::int64_t month) {
    if (month < 1 || month > 12) return std::nullopt;
    return std::string(kMonthNames[static_cast<std::size_t>(month)]);
}

// An empty result means the numbers do not fit the layout; interpretDate then returns its input.
// With "mdy", 3, 15 and 2024 give "March fifteenth twenty twenty-four".
std::string formatDate(const std::vector<std::int64_t>& numbers, const std::string& code) {
    // Each part: 'm', 'd' or 'y', reading the number at its position.
    std::string_view layout = "mdy";
    // A code outside this list, such as "ydm", is read as month, day, year. layout is only a view
    // of code, so code must live until the loop ends.
    if (code == "dmy" || code == "ymd" || code == "md" || code == "dm" || code == "y" || code == "m" || code == "d") {
        layout = code;
    }
    // This check keeps numbers[i] in range below. Numbers beyond the layout are ignored: "md" with
    // 3, 15 and 2024 uses the first two.
    if (numbers.size() < layout.size()) return "";
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        switch (layout[i]) {
            case 'm': {
                auto name = monthName(numbers[i]);
                // A month such as 13 rejects the whole date rather than leaving a gap in it. Days
                // have no such check.
                if (!name) return "";
                parts.push_back(*name);
                break;
            }
            case 'd': parts.push_back(ordinalWords(numbers[i])); break;
            default: parts.push_back(yearWords(numbers[i])); break;
        }
    }
    return joinWords(parts);
}

std::string interpretDate(std::string_view text, const std::optional<std::string>& format) {
    const auto numbers = extractNumbers(text);
    if (numbers.empty()) return std::string(text);
    const auto words = formatDate(numbers, format ? detail::lowercased(*format) : std::string("mdy"));
    return words.empty() ? std::string(text) : words;
}

// The pattern must have a capture group, since groups[1] is read. Zero stands for no match as well
// as for a number that does not parse.
std::int64_t firstGroupNumber(const icu::RegexPattern& pattern, std::string_view text) {
    const auto matches = detail::findMatches(pattern, detail::toUnicode(text));
    if (matches.empty()) return 0;
    return parseStrictInt64(matches.front().groups[1]).value_or(0);
}

std::string durationWords(std::string_view text) {
    static const auto minutesPattern = detail::compilePattern(u"(\\d+)'");
    static const auto secondsPattern = detail::compilePattern(u"(\\d+)\\\"");
    const auto minutes = firstGroupNumber(*minutesPattern, text);
    const auto seconds = firstGroupNumber(*secondsPattern, text);
    std::vector<std::string> parts;
    // A part that is zero is not spoken: 5'30" gives "five minutes thirty seconds", and 0'30"
    // gives "thirty seconds". If both are zero the text comes back as it was.
    if (minutes >= 1) parts.push_back(cardinalWords(minutes) + (minutes == 1 ? " minute" : " minutes"));
    if (seconds > 0) parts.push_back(cardinalWords(seconds) + (seconds == 1 ? " second" : " seconds"));
    return parts.empty() ? std::string(text) : joinWords(parts);
}

std::string clockTimeWords(std::string_view text) {
    std::vector<std::int64_t> numbers;
    for (const auto& piece : splitDroppingEmpty(text, ':')) {
        // A piece that does not parse is left out, so the size check below may see fewer numbers
        // than there were pieces.
        if (auto n = parseStrictInt64(detail::trimInlineWhitespace(piece))) numbers.push_back(*n);
    }
    if (numbers.size() < 2) return std::string(text);
    // Only the first two numbers count; a third one, for seconds, is not spoken.
    const auto hour = numbers[0];
    const auto minute = numbers[1];
    if (minute == 0) return cardinalWords(hour) + " o'clock";
    // 7:05 becomes "seven oh five", while 7:30 skips this case and becomes "seven thirty".
    if (minute >= 1 && minute <= 9) return cardinalWords(hour) + " oh " + cardinalWords(minute);
    return cardinalWords(hour) + " " + cardinalWords(minute);
}

std::string interpretTime(std::string_view text) {
    // Quote marks are tested before the colon, so text that holds both is read as a duration.
    if (text.find('\'') != std::string_view::npos || text.find('"') != std::string_view::npos) {
        return durationWords(text);
    }
    if (text.find(':') != std::string_view::npos) return clockTimeWords(text);
    return std::string(text);
}

std::string fractionWords(std::int64_t numerator, std::int64_t denominator) {
    // Halves and quarters have words of their own; the general rule below would say "three
    // fourths" for 3/4 instead of "three quarters".
    if (denominator == 2 || denominator == 4) {
        const char* singular = denominator == 2 ? "half" : "quarter";
        const char* plural = denominator == 2 ? "halves" : "quarters";
        if (numerator == 1) return std::string("one ") + singular;
        return cardinalWords(numerator) + " " + plural;
    }
    // 1/3 gives "one third" and 2/3 gives "two thirds": the plural hangs on the numerator alone.
    return cardinalWords(numerator) + " " + ordinalWords(denominator) + (numerator != 1 ? "s" : "");
}

std::optional<std::string> simpleFractionWords(std::string_view text) {
    const auto pieces = splitDroppingEmpty(text, '/');
    if (pieces.size() != 2) return std::nullopt;
    const auto numerator = parseStrictInt64(detail::trimInlineWhitespace(pieces[0]));
    const auto denominator = parseStrictInt64(detail::trimInlineWhitespace(pieces[1]));
    // A zero or negative denominator is refused, so "1/0" comes back from interpretFraction as
    // plain text.
    if (!numerator || !denominator || *denominator <= 0) return std::nullopt;
    return fractionWords(*numerator, *denominator);
}

std::string interpretFraction(std::string_view text) {
    std::string spaced(text);
    for (auto& c : spaced) {
        // A plus sign may join the whole number to the fraction: "1+1/2" and "1 1/2" both become
        // "one and one half".
        if (c == '+') c = ' ';
    }
    const auto pieces = splitDroppingEmpty(spaced, ' ');
    if (pieces.size() == 2) {
        if (auto whole = parseStrictInt64(pieces[0])) {
            if (auto fraction = simpleFractionWords(pieces[1])) return cardinalWords(*whole) + " and " + *fraction;
        }
    }
    // Uses the original text, not the spaced copy. "1 / 2" lands here because it splits into three
    // pieces at the spaces; its halves are trimmed after the split at the slash.
    if (auto fraction = simpleFractionWords(text)) return *fraction;
    return std::string(text);
}

}  // namespace

std::string cardinalWords(std::int64_t n) {
    auto* formatter = spellOutFormatter();
    if (formatter == nullptr) return std::to_string(n);
    icu::UnicodeString words;
    formatter->format(static_cast<int64_t>(n), words);
    return detail::toUtf8(words);
}

// Changes only the last word of a spelled-out number, so words must be the spelling of n: n picks
// the rule, and the ending is checked before it is replaced.
std::string ordinalFromCardinal(const std::string& words, std::int64_t n) {
    const auto lastTwo = n % 100;
    // The teens come before the last-digit rules because 111 ends in 1 but reads "one hundred
    // eleventh", not with "first".
    if (lastTwo == 11 || lastTwo == 12 || lastTwo == 13) {
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> teens{
            {{"eleven", "eleventh"}, {"twelve", "twelfth"}, {"thirteen", "thirteenth"}}};
        const auto& [ending, replacement] = teens[static_cast<std::size_t>(lastTwo - 11)];
        if (endsWith(words, ending)) return words.substr(0, words.size() - ending.size()) + std::string(replacement);
        return words + "th";
    }
    switch (n % 10) {
        case 0:
            // Tens swap their "y": "twenty" becomes "twentieth". Hundreds just gain "th", as in
            // "one hundredth".
            if (endsWith(words, "y")) return words.substr(0, words.size() - 1) + "ieth";
            return words + "th";
        case 1:
        case 2:
        case 3:
        case 5:
        case 8:
        case 9: {
            static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> endings{{{"", ""},
                                                                                                    {"one", "first"},
                                                                                                    {"two", "second"},
                                                                                                    {"three", "third"},
                                                                                                    {"", ""},
                                                                                                    {"five", "fifth"},
                                                                                                    {"", ""},
                                                                                                    {"", ""},
                                                                                                    {"eight", "eighth"},
                                                                                                    {"nine", "ninth"}}};
            const auto& [ending, replacement] = endings[static_cast<std::size_t>(n % 10)];
            // The check matters for 115: its last digit is 5 but "one hundred fifteen" does not
            // end in "five", so it takes "th". 25 does match and becomes "twenty-fifth".
            if (endsWith(words, ending)) return words.substr(0, words.size() - ending.size()) + std::string(replacement);
            return words + "th";
        }
        default: return words + "th";
    }
}

std::string ordinalWords(std::int64_t n) {
    if (n >= 1 && n <= 19) return std::string(kOrdinalTable[static_cast<std::size_t>(n)]);
    const auto words = cardinalWords(n);
    if (words.empty()) return std::to_string(n) + "th";
    return ordinalFromCardinal(words, n);
}

std::string yearWords(std::int64_t year) {
    // Years outside four digits are read as plain numbers, so 476 is "four hundred seventy-six".
    if (year < 1000 || year > 9999) return cardinalWords(year);
    const auto hundreds = year / 100;
    const auto rest = year % 100;
    if (rest == 0) return year == 2000 ? "two thousand" : cardinalWords(hundreds) + " hundred";
    // Must come before the "oh" case, which would turn 2005 into "twenty oh five". 2010 is already
    // past this range and reads "twenty ten".
    if (year >= 2001 && year <= 2009) return "two thousand " + cardinalWords(rest);
    if (rest >= 10) return cardinalWords(hundreds) + " " + cardinalWords(rest);
    // Reached with a rest of 1 to 9: 1805 is split into 18 and 5 and reads "eighteen oh five".
    return cardinalWords(hundreds) + " oh " + cardinalWords(rest);
}

// The format is used by the "date" kind alone. An unknown kind, or a year without a readable
// number, returns content as passed in, with its outer whitespace; the other fallbacks return the
// trimmed text.
std::string interpret(std::string_view content, std::string_view interpretAs, const std::optional<std::string>& format) {
    const auto kind = detail::lowercased(detail::trimInlineWhitespace(interpretAs));
    const auto text = detail::trimInlineWhitespace(content);
    if (kind == "characters" || kind == "spell-out") return spellCharacters(text);
    if (kind == "cardinal" || kind == "number") return interpretCardinal(text);
    if (kind == "ordinal") return interpretOrdinal(text);
    if (kind == "year") {
        const auto digits = keepCharacters(text, false);
        if (!digits.empty()) {
            if (auto year = parseStrictInt64(digits)) return yearWords(*year);
        }
        return std::string(content);
    }
    if (kind == "digits") return digitWords(text);
    if (kind == "date") return interpretDate(text, format);
    if (kind == "time") return interpretTime(text);
    if (kind == "telephone") return digitWords(keepCharacters(text, false));
    if (kind == "fraction") return interpretFraction(text);
    return std::string(content);
}

}  // namespace ombrisonic::SayAsInterpreter
