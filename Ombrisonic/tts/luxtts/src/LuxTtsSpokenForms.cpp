/*
 * Rewrites written forms as spoken words by running regular expressions over the text and building
 * each replacement from the captured groups. The functions take text and return a new string, so
 * they can be chained, and what they share is one constant set of compiled patterns. A replacement
 * that returns g[0] leaves the match as it was written. Some forms are fully worded here, while
 * others keep their digits for later number reading. Where a function makes several passes, each
 * one works on the result of the pass before it.
 */
#include "LuxTtsSpokenForms.h"

#include "LuxTtsPatterns.h"
#include "ombrisonic/tts/frontend/SecondsOrDecade.h"
#include "ombrisonic/tts/frontend/TelephonesAbroad.h"
#include "ombrisonic/tts/luxtts/LuxTtsEnglishNormalizer.h"

#include <array>
#include <memory>
#include <vector>

namespace ombrisonic::luxtts_forms {
namespace {

using luxtts_patterns::compile;
using luxtts_patterns::replaceMatches;

struct FormPatterns {
    // A capitalised name, "St" with or without its full stop, and the first
    // mark after it (a capital there makes it a saint: "Mount St. Helens").
    std::unique_ptr<icu::RegexPattern> street =
        compile("\\b([A-Z][A-Za-z]*)(\\s+)St(\\.?)(?![A-Za-z])(?=\\s*(\\S?))");
    // Groups are the country code, the bracketed area code, the bare area code, then the two
    // subscriber parts. Area code brackets and bare digits are alternatives, so one of groups 2
    // and 3 is empty in a match.
    std::unique_ptr<icu::RegexPattern> telephone = compile(
        "(?<![0-9A-Za-z+])(\\+[0-9]{1,3}[ .-]?)?(?:\\(([0-9]{3})\\)\\s?|([0-9]{3})[ .-])([0-9]{3})[ .-]([0-9]{4})(?![0-9])");
    // The hyphen in both lookarounds keeps this from biting a piece out of a longer dashed number:
    // in 555-123-4567 the last seven digits follow a hyphen and are refused.
    std::unique_ptr<icu::RegexPattern> localTelephone = compile("(?<![0-9A-Za-z.,-])([0-9]{3})-([0-9]{4})(?![0-9-])");
    // A trunk zero and its area code, bracketed or not, then one or two groups:
    // "0161 496 0958", "(020) 7946 0018", "07700 900123"; every zero is said.
    std::unique_ptr<icu::RegexPattern> zeroLedTelephone = compile(
        "(?<![0-9A-Za-z+.,-])(?:\\((0[0-9]{2,4})\\)\\s?|(0[0-9]{2,4})\\s)([0-9]{3,6})(?:\\s([0-9]{3,4}))?(?![0-9]|[.,][0-9])");
    // Alternatives are tried from left to right, so km/h has to stand before km. The final
    // lookahead accepts a slash, and km tried first would match "60 km" and leave "/h" behind.
    std::unique_ptr<icu::RegexPattern> measure = compile(
        "(?<![A-Za-z0-9.,])([-\\u2212])?([0-9]+(?:[.,][0-9]+)*)\\s?"
        "(\\u00B0C|\\u2103|\\u00B0F|\\u2109|\\u00B0|km/h|kph|mph|m/s|kg|km|cm|mm|mg|ml|lbs|lb|oz)(?![A-Za-z0-9])");
    // The lookbehind refuses a dash that follows a letter, digit, full stop or comma, so "5-3" and
    // "A-4" keep theirs.
    std::unique_ptr<icu::RegexPattern> minus = compile("(?<![A-Za-z0-9.,])[-\\u2212](?=[0-9])");
    std::unique_ptr<icu::RegexPattern> euro = compile("\\u20AC([0-9][0-9,]*)(?:\\.([0-9]{1,2}))?(?![0-9])");
    std::unique_ptr<icu::RegexPattern> yen = compile("[\\u00A5\\uFFE5]([0-9][0-9,]*)(?![0-9])");
    std::unique_ptr<icu::RegexPattern> poundsAndPence = compile("\\u00A3([0-9][0-9,]*)\\.([0-9]{1,2})(?![0-9])");
    // "Call 911", "dial 999": emergency and short service numbers are dialled.
    std::unique_ptr<icu::RegexPattern> serviceNumber = compile(
        "\\b((?:[Cc]all|[Dd]ial|[Pp]hone|[Rr]ing)\\s+)(911|999|112|111|101|000|211|311|411|511|611|711|811|988)(?![0-9])");
    // "2/25/2015" (month first) or "25/2/2015" (a day past twelve first).
    std::unique_ptr<icu::RegexPattern> slashedDate =
        compile("(?<![0-9/.,])([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})(?![0-9]|/[0-9])");
    // "2-0", "11 \u2013 1", "15-25", "1981-1989": a score or a range (telephone
    // numbers and dates are read before it).
    std::unique_ptr<icu::RegexPattern> score =
        compile("(?<![0-9A-Za-z.,:/\\-])([0-9]{1,4}) ?[-\\u2013] ?([0-9]{1,4})(?![0-9]|[.,:/\\-\\u2013][0-9])");
    // "$2.50/hr", "\u20AC3/kg": what an amount is per.
    std::unique_ptr<icu::RegexPattern> perUnit =
        compile("(?<=[0-9]) ?/ ?(hr|h|hour|mo|month|yr|year|wk|week|d|day|kg|g|lb|oz|km|mi|ft|l)(?![A-Za-z0-9])");
};

// The patterns are compiled on the first call and reused afterwards. C++ guards the initialisation
// of a local static, so threads that arrive together still get one finished set.
const FormPatterns& formPatterns() {
    static const FormPatterns patterns;
    return patterns;
}

// In calendar order, since slashedDates indexes it with the month number minus one.
constexpr std::array<std::string_view, 12> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kPerUnits{{
    {"hr", "hour"},   {"h", "hour"},    {"hour", "hour"}, {"mo", "month"}, {"month", "month"}, {"yr", "year"},
    {"year", "year"}, {"wk", "week"},   {"week", "week"}, {"d", "day"},    {"day", "day"},     {"kg", "kilogram"},
    {"g", "gram"},    {"lb", "pound"},  {"oz", "ounce"},  {"km", "kilometer"}, {"mi", "mile"}, {"ft", "foot"},
}};

// One row of the table that measures searches. The symbol must equal the captured text exactly,
// including case.
struct Unit {
    std::string_view symbol;
    std::string_view singular;
    std::string_view plural;
};

constexpr std::array<Unit, 17> kUnits{{
    {"\u00B0C", "degree Celsius", "degrees Celsius"},
    {"\u2103", "degree Celsius", "degrees Celsius"},
    {"\u00B0F", "degree Fahrenheit", "degrees Fahrenheit"},
    {"\u2109", "degree Fahrenheit", "degrees Fahrenheit"},
    {"\u00B0", "degree", "degrees"},
    {"km/h", "kilometer per hour", "kilometers per hour"},
    {"kph", "kilometer per hour", "kilometers per hour"},
    {"mph", "mile per hour", "miles per hour"},
    {"m/s", "meter per second", "meters per second"},
    {"kg", "kilogram", "kilograms"},
    {"km", "kilometer", "kilometers"},
    {"cm", "centimeter", "centimeters"},
    {"mm", "millimeter", "millimeters"},
    {"mg", "milligram", "milligrams"},
    {"ml", "milliliter", "milliliters"},
    {"lbs", "pound", "pounds"},
    {"lb", "pound", "pounds"},
}};

// Passes the digits on one at a time, so leading zeros are spoken and a long number cannot
// overflow. The input must hold ASCII digits only, because each character is turned into a value
// by subtracting '0'.
std::string digitWords(std::string_view digits) {
    std::string out;
    for (const char d : digits) {
        if (!out.empty()) out += ' ';
        out += LuxTtsEnglishNormalizer::numberWords(d - '0');
    }
    return out;
}

// " 2 euros, 50 cents ": digits stay for the number pass, as the dollars' do.
std::string amountWords(std::string_view whole, std::string_view cents, std::string_view unitOne,
                        std::string_view unitMany, std::string_view centOne, std::string_view centMany) {
    std::string centDigits(cents);
    // One decimal digit means tens of cents: "2.5" gives "5", then "50". The loop after it drops
    // leading zeros but keeps the last digit, so "05" becomes "5" and "00" becomes "0".
    if (centDigits.size() == 1) centDigits += '0';
    while (centDigits.size() > 1 && centDigits.front() == '0') centDigits.erase(0, 1);
    // True for a whole part made of zeros and commas alone, such as "0" or "0,000".
    const bool noWhole = whole.find_first_not_of("0,") == std::string_view::npos;
    const bool noCents = centDigits.empty() || centDigits == "0";
    std::string out = " ";
    // A zero whole part is dropped when there are cents, so 0.50 reads " 50 cents ", but it is
    // kept when there are none, so that a plain 0 still reads " 0 euros " and not as a blank.
    if (!noWhole || noCents) out += std::string(whole) + " " + std::string(whole == "1" ? unitOne : unitMany);
    if (!noCents) {
        if (!noWhole) out += ", ";
        out += centDigits + " " + std::string(centDigits == "1" ? centOne : centMany);
    }
    return out + " ";
}

}  // namespace

std::string streets(std::string_view text) {
    return replaceMatches(*formPatterns().street, text, [](const std::vector<std::string>& g) {
        // This mark is captured inside a lookahead, so it is not part of the match and stays in
        // the text whatever is returned here.
        const std::string& next = g[4];
        if (!next.empty() && next[0] >= 'A' && next[0] <= 'Z') return g[0];
        return g[1] + g[2] + "street" + g[3];
    });
}

// Runs from the most specific form to the least. Once a pass has turned its digits into words, the
// later ones find nothing left to match there. The seven-digit pass has to come last: in "(555)
// 123-4567" the tail stands after a space and would match by itself, losing the area code.
std::string telephoneNumbers(std::string_view text) {
    const auto& p = formPatterns();
    const std::string service = replaceMatches(*p.serviceNumber, text, [](const std::vector<std::string>& g) {
        return g[1] + digitWords(g[2]);
    });
    const std::string international = TelephonesAbroad::speak(service, [](const std::vector<std::string>& groups) {
        std::string out = " plus";
        // A blank follows "plus" before the first group, and commas part the groups after it.
        for (std::size_t k = 0; k < groups.size(); ++k) out += (k > 0 ? ", " : " ") + digitWords(groups[k]);
        return out + " ";
    });
    const std::string zeroLed = replaceMatches(*p.zeroLedTelephone, international, [](const std::vector<std::string>& g) {
        // The area code sits in group 1 if it was bracketed and in group 2 if not. "(020) 7946
        // 0018" is read as the three groups 020, 7946 and 0018, while "07700 900123" leaves group
        // 4 empty and is read as two.
        std::string out = " " + digitWords(g[1].empty() ? g[2] : g[1]) + ", " + digitWords(g[3]);
        if (!g[4].empty()) out += ", " + digitWords(g[4]);
        return out + " ";
    });
    const std::string full = replaceMatches(*p.telephone, zeroLed, [](const std::vector<std::string>& g) {
        std::string out = " ";
        if (!g[1].empty()) {
            std::string country;
            // The country group still carries its plus sign and perhaps a separator, as in "+1 ".
            // These must go before digitWords, which takes every character for a digit.
            for (const char c : g[1]) {
                if (c >= '0' && c <= '9') country += c;
            }
            out += "plus " + digitWords(country) + ", ";
        }
        out += digitWords(g[2].empty() ? g[3] : g[2]) + ", " + digitWords(g[4]) + ", " + digitWords(g[5]);
        return out + " ";
    });
    return replaceMatches(*p.localTelephone, full, [](const std::vector<std::string>& g) {
        return " " + digitWords(g[1]) + ", " + digitWords(g[2]) + " ";
    });
}

// The unit pass deals with a sign in front of a measured number itself; the second pass words the
// minus signs left before other numbers.
std::string measures(std::string_view text) {
    const auto& p = formPatterns();
    const std::string units = replaceMatches(*p.measure, text, [](const std::vector<std::string>& g) {
        for (const Unit& unit : kUnits) {
            if (unit.symbol != g[3]) continue;
            const std::string sign = g[1].empty() ? std::string() : std::string("minus ");
            // The singular needs the number to be written exactly "1", so "1.0 kg" is read with
            // "kilograms". The number itself is copied through as written.
            return " " + sign + g[2] + " " + std::string(g[2] == "1" ? unit.singular : unit.plural) + " ";
        }
        return g[0];
    });
    return replaceMatches(*p.minus, units, [](const std::vector<std::string>&) { return std::string(" minus "); });
}

std::string currencies(std::string_view text) {
    const auto& p = formPatterns();
    std::string out = replaceMatches(*p.euro, text, [](const std::vector<std::string>& g) {
        return amountWords(g[1], g[2], "euro", "euros", "cent", "cents");
    });
    out = replaceMatches(*p.yen, out, [](const std::vector<std::string>& g) { return " " + g[1] + " yen "; });
    // "£2.05" becomes " 2 pounds, 5 pence ", and "£0.01" becomes " 1 penny ".
    return replaceMatches(*p.poundsAndPence, out, [](const std::vector<std::string>& g) {
        return amountWords(g[1], g[2], "pound", "pounds", "penny", "pence");
    });
}

std::string slashedDates(std::string_view text) {
    return replaceMatches(*formPatterns().slashedDate, text, [](const std::vector<std::string>& g) {
        const int first = std::stoi(g[1]);
        const int second = std::stoi(g[2]);
        // When both readings are possible the month comes first: 3/4/2015 is March the fourth. A
        // first number above twelve selects the other order, and 13/13/2015 fits neither and stays
        // as written. These ranges also keep the index into kMonths valid.
        const bool monthFirst = first >= 1 && first <= 12 && second >= 1 && second <= 31;
        const bool dayFirst = second >= 1 && second <= 12 && first >= 13 && first <= 31;
        if (!monthFirst && !dayFirst) return g[0];
        const int month = monthFirst ? first : second;
        const int day = monthFirst ? second : first;
        const std::string dayWords = LuxTtsEnglishNormalizer::ordinalWords(LuxTtsEnglishNormalizer::numberWords(day));
        // No blank is added between the day and the year, so their separation rests on the text
        // that spokenNumber returns. The pattern allows four digits here, which std::stoi converts
        // without overflow.
        const std::string year = LuxTtsEnglishNormalizer::spokenNumber(std::stoi(g[3]));
        if (monthFirst) return " " + std::string(kMonths[static_cast<std::size_t>(month - 1)]) + " " + dayWords + year;
        return " the " + dayWords + " of " + std::string(kMonths[static_cast<std::size_t>(month - 1)]) + year;
    });
}

std::string scores(std::string_view text) {
    return replaceMatches(*formPatterns().score, text,
                          [](const std::vector<std::string>& g) { return g[1] + " to " + g[2]; });
}

// The slash must follow a digit, so "and/or" is left alone. Blanks around the slash belong to the
// match, so "$2 / hr" becomes "$2 per hour" with single spaces.
std::string perUnits(std::string_view text) {
    return replaceMatches(*formPatterns().perUnit, text, [](const std::vector<std::string>& g) {
        for (const auto& [written, word] : kPerUnits) {
            if (written == g[1]) return " per " + std::string(word);
        }
        return g[0];
    });
}

std::string secondsInContext(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    // The bound includes text.size() so that a trailing space yields a final empty word. Runs of
    // spaces give empty words too, and joining with single spaces then restores the original
    // spacing exactly.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += ' ';
        std::string_view word = words[i];
        // Length of the word without its closing punctuation: for "30s," the core is 3 of 4
        // characters.
        std::size_t core = word.size();
        while (core > 0 && (word[core - 1] == '.' || word[core - 1] == ',' || word[core - 1] == '!' ||
                            word[core - 1] == '?' || word[core - 1] == ';' || word[core - 1] == ':')) {
            --core;
        }
        const std::string_view digits = word.substr(0, core);
        if (SecondsOrDecade::isTensWithS(digits)) {
            // Punctuation after the number ends what the next word could say about it.
            const std::string_view before = i > 0 ? words[i - 1] : std::string_view();
            const std::string_view after = core == word.size() && i + 1 < words.size() ? words[i + 1] : std::string_view();
            if (SecondsOrDecade::readsAsSeconds(before, after)) {
                // Keeps the two digits and puts the punctuation back after the new word, so "30s."
                // becomes "30 seconds."
                out += std::string(digits.substr(0, 2)) + " seconds" + std::string(word.substr(core));
                continue;
            }
        }
        out += word;
    }
    return out;
}

}  // namespace ombrisonic::luxtts_forms
