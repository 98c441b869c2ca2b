/*
 * Rewrites words made of digits: numbers, money, ranges, dates, phone numbers, digit groups,
 * seconds, decades and clock times. Mostly the digits stay digits and words are put around them,
 * as in "2 million 500 thousand". A rule splits off trailing punctuation, checks the core
 * strictly, and gives nullopt when the form does not fit; otherwise it puts the punctuation back.
 * formatNumber is the common base of the number and money rules. Rules that look at neighbouring
 * words take the word list and an index.
 */
#include "FrontendText.h"
#include "SpokenEnglishForms.h"
#include "TreskoRules.h"
#include "ombrisonic/tts/frontend/SecondsOrDecade.h"

#include <array>
#include <cstdint>

namespace ombrisonic::TreskoTextRewriter {
namespace {

struct TreskoCurrency {
    char32_t symbol;
    const char* singular;
    const char* plural;
};

constexpr std::array<TreskoCurrency, 5> kTreskoCurrencies{{{U'$', "dollar", "dollars"},
                                                           {U'\u20AC', "euro", "euros"},
                                                           {U'\u00A3', "pound", "pounds"},
                                                           {U'\u00A5', "yen", "yen"},
                                                           {U'\u00A2', "cent", "cents"}}};
// The position of the cent in the table above. rewriteMoney compares addresses with this entry, so
// reordering the table means changing the index too.
constexpr std::size_t kCentIndex = 4;

// The pointer leads into the constant table, so it stays valid and can be compared to tell
// currencies apart.
const TreskoCurrency* currencyOf(char32_t symbol) {
    for (const auto& currency : kTreskoCurrencies) {
        if (currency.symbol == symbol) return &currency;
    }
    return nullptr;
}

struct ScaleSuffix {
    std::u32string_view suffix;
    const char* word;
};

// Compared with case, so "bn" and "BN" match but "Bn" does not. The digit that splitScaleSuffix
// wants before the suffix keeps a shorter entry from matching inside a longer word.
constexpr std::array<ScaleSuffix, 14> kScaleSuffixes{{{U"thousand", "thousand"},
                                                      {U"million", "million"},
                                                      {U"billion", "billion"},
                                                      {U"trillion", "trillion"},
                                                      {U"bn", "billion"},
                                                      {U"BN", "billion"},
                                                      {U"mn", "million"},
                                                      {U"tn", "trillion"},
                                                      {U"k", "thousand"},
                                                      {U"K", "thousand"},
                                                      {U"m", "million"},
                                                      {U"M", "million"},
                                                      {U"b", "billion"},
                                                      {U"B", "billion"}}};

// True for empty text as well, so callers check for emptiness or length where it matters.
bool allDigits(std::u32string_view s) {
    for (const char32_t c : s) {
        if (!isTreskoDigit(c)) return false;
    }
    return true;
}

std::optional<std::int64_t> readInteger(std::u32string_view s) { return detail::parseStrictInt64(utf8(s)); }

std::optional<std::pair<const TreskoCurrency*, std::u32string_view>> parseCurrency(std::u32string_view s) {
    if (s.empty()) return std::nullopt;
    if (const auto* currency = currencyOf(s.front())) return std::pair{currency, s.substr(1)};
    if (const auto* currency = currencyOf(s.back())) return std::pair{currency, s.substr(0, s.size() - 1)};
    return std::nullopt;
}

std::optional<std::pair<std::u32string_view, const char*>> splitScaleSuffix(std::u32string_view amount) {
    for (const auto& [suffix, word] : kScaleSuffixes) {
        // The suffix must be shorter than the amount, so number has at least one character and
        // back() below is valid.
        if (amount.size() <= suffix.size() || amount.substr(amount.size() - suffix.size()) != suffix) continue;
        const auto number = amount.substr(0, amount.size() - suffix.size());
        if (isTreskoDigit(number.back())) return std::pair{number, word};
    }
    return std::nullopt;
}

std::optional<std::string> rewriteScaledMoney(std::u32string_view number, std::string_view scaleWord,
                                              const TreskoCurrency& currency) {
    const auto formatted = formatNumber(number);
    // Leftover punctuation between number and scale means that they do not belong together.
    if (!formatted || !formatted->second.empty()) return std::nullopt;
    // The plural is used for one as well: "$1m" is "1 million dollars".
    return formatted->first + " " + std::string(scaleWord) + " " + currency.plural;
}

// Reads an amount with exactly two decimals as whole units and cents: "3.05" in dollars gives "3
// dollars and 5 cents". Other decimals give nullopt, and rewriteMoney then reads "2.5" as "2 point
// 5 dollars".
std::optional<std::string> rewriteDecimalMoney(std::u32string_view amount, const TreskoCurrency& currency) {
    const auto dot = amount.rfind(U'.');
    if (dot == std::u32string_view::npos) return std::nullopt;
    const auto integer = amount.substr(0, dot);
    if (integer.empty()) return std::nullopt;
    if (!allDigits(integer)) {
        std::size_t groupStart = 0;
        bool first = true;
        while (true) {
            const auto comma = integer.find(U',', groupStart);
            const auto group =
                integer.substr(groupStart, comma == std::u32string_view::npos ? std::u32string_view::npos : comma - groupStart);
            if (group.empty() || !allDigits(group)) return std::nullopt;
            // The first group has one to three digits and the later ones exactly three, so
            // "1,234.50" passes and "12,34.50" does not.
            if (first ? group.size() > 3 : group.size() != 3) return std::nullopt;
            first = false;
            if (comma == std::u32string_view::npos) break;
            groupStart = comma + 1;
        }
    }
    const auto decimals = amount.substr(dot + 1);
    if (decimals.size() != 2 || !allDigits(decimals)) return std::nullopt;
    const auto number = formatNumber(integer);
    if (!number) return std::nullopt;
    const std::string& words = number->first;
    const std::string text = words + " " + (words == "1" ? currency.singular : currency.plural);
    // Has to come before the test for zero units, so that "0.00" becomes "0 dollars" rather than a
    // count of cents.
    if (decimals == U"00") return text;
    // The leading zero goes, so "05" is said as 5 and "01" compares equal to "1" for the singular.
    const std::string cents = utf8(decimals.front() == U'0' ? decimals.substr(1) : decimals);
    const std::string centWord = cents == "1" ? "cent" : "cents";
    // Without whole units the cents stand alone: "0.50" is "50 cents".
    if (words == "0") return cents + " " + centWord;
    return text + " and " + cents + " " + centWord;
}

std::optional<std::string> rewriteRange(std::u32string_view core) {
    // Only the first hyphen splits; a second one ends up in b and fails the digit tests, so
    // "1-2-3" is no range.
    const auto dash = core.find(U'-');
    if (dash == std::u32string_view::npos) return std::nullopt;
    const auto a = core.substr(0, dash);
    const auto b = core.substr(dash + 1);
    const auto joined = [&] { return utf8(a) + " to " + utf8(b); };
    // Two numbers of up to three digits are a range or a score ("15-25", "2-0").
    const auto small = [](std::u32string_view s) {
        // A leading zero is allowed only for zero itself: "2-0" can be a score, while "05-10" is
        // left alone.
        return !s.empty() && s.size() <= 3 && allDigits(s) && (s.size() == 1 || s.front() != U'0');
    };
    if (small(a) && small(b)) return joined();
    // A year from 1000 to 2999, the span the grammars read as a range of years.
    const auto yearLike = [](std::u32string_view s) { return s.size() == 4 && allDigits(s) && (s[0] == U'1' || s[0] == U'2'); };
    if (a.size() != 4) return std::nullopt;
    if (b.size() == 2) {
        // The two digits must be later than the end of the first year: "1995-98" becomes "1995 to
        // 98", while "2015-02" may be a year and month and is refused. Digit strings of equal
        // length compare like numbers.
        if (yearLike(a) && allDigits(b) && a.substr(2) < b) return joined();
        return std::nullopt;
    }
    if (b.size() == 4 && yearLike(a) && yearLike(b) && a < b) return joined();
    return std::nullopt;
}

// "2/25/2015" (month first) or "25/2/2015" (a day past twelve first): the
// month named, the day and year left for the model.
std::optional<std::string> rewriteSlashedDate(std::u32string_view core) {
    static constexpr std::array<const char*, 12> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                                        "July",    "August",   "September", "October", "November", "December"};
    const auto first = core.find(U'/');
    const auto second = first == std::u32string_view::npos ? first : core.find(U'/', first + 1);
    if (second == std::u32string_view::npos) return std::nullopt;
    const auto a = core.substr(0, first);
    const auto b = core.substr(first + 1, second - first - 1);
    const auto year = core.substr(second + 1);
    // These checks are what allow the parsed values below to be dereferenced. A third slash would
    // fall into the year and fail there.
    if (a.empty() || b.empty() || a.size() > 2 || b.size() > 2 || year.size() != 4 || !allDigits(a) || !allDigits(b) ||
        !allDigits(year)) {
        return std::nullopt;
    }
    const auto x = *readInteger(a);
    const auto y = *readInteger(b);
    // Month first is tried first, so "2/3/2015" is February 3. Day first is reached only when the
    // first number exceeds twelve: "25/2/2015" becomes "25 February 2015".
    if (x >= 1 && x <= 12 && y >= 1 && y <= 31) return std::string(kMonths[x - 1]) + " " + std::to_string(y) + " " + utf8(year);
    if (y >= 1 && y <= 12 && x >= 13 && x <= 31) return std::to_string(x) + " " + kMonths[y - 1] + " " + utf8(year);
    return std::nullopt;
}

// One to eight digits or capitals with at least one digit among them, so an acronym between
// numbers ends the phone number.
bool isPhoneGroup(std::u32string_view s) {
    if (s.empty() || s.size() > 8) return false;
    bool digit = false;
    for (const char32_t c : s) {
        if (isTreskoDigit(c)) {
            digit = true;
        } else if (c < U'A' || c > U'Z') {
            return false;
        }
    }
    return digit;
}

// Accepts either order, since this only asks whether two numbers could be a date: one has to be 1
// to 12 and the other 1 to 31.
bool isDayMonthPair(std::u32string_view a, std::u32string_view b) {
    if (a.size() > 2 || b.size() > 2) return false;
    const auto day = readInteger(a);
    const auto month = readInteger(b);
    if (!day || !month || *day == 0) return false;
    return (*day <= 31 && *month >= 1 && *month <= 12) || (*day <= 12 && *month >= 1 && *month <= 31);
}

// The year may come first with four digits, as in "2024-01-15", or last with two or four, as in
// "15-01-24".
bool looksLikeDate(const std::vector<std::u32string_view>& groups) {
    if (groups.size() != 3) return false;
    if (groups[0].size() == 4 && isDayMonthPair(groups[1], groups[2])) return true;
    return (groups[2].size() == 4 || groups[2].size() == 2) && isDayMonthPair(groups[0], groups[1]);
}

}  // namespace

// Gives the number's text and the sentence punctuation found after it, or nullopt when anything
// else follows. "-1234.50," gives "minus 1 thousand 234 point 5 0" and ",".
std::optional<std::pair<std::string, std::u32string>> formatNumber(std::u32string_view s) {
    if (s.empty()) return std::nullopt;
    // A zero before another digit marks a code, not a quantity; "0.5" passes because a point
    // follows its zero.
    if (s.size() >= 2 && s[0] == U'0' && isTreskoDigit(s[1])) return std::nullopt;
    bool negative = false;
    if (s.front() == U'-') {
        negative = true;
        s.remove_prefix(1);
        if (s.empty()) return std::nullopt;
    }
    std::size_t run = 0;
    while (run < s.size() && (isTreskoDigit(s[run]) || s[run] == U',')) ++run;
    while (run > 0 && s[run - 1] == U',') --run;
    if (run == 0) return std::nullopt;
    const auto integer = s.substr(0, run);
    std::u32string_view decimals;
    std::size_t rest = run;
    // The point is a decimal point only when a digit follows, so the full stop of "5." is left in
    // the remainder.
    if (run < s.size() && s[run] == U'.') {
        std::size_t end = run + 1;
        while (end < s.size() && isTreskoDigit(s[end])) ++end;
        if (end > run + 1) {
            decimals = s.substr(run + 1, end - run - 1);
            rest = end;
        }
    }
    const auto remainder = s.substr(rest);
    // Refuses a number with letters behind it, such as "5kg".
    if (!isAllSentencePunctuation(remainder)) return std::nullopt;
    std::string digits;
    for (const char32_t c : integer) {
        if (c != U',') digits += static_cast<char>(c);
    }
    const auto n = detail::parseStrictInt64(digits);
    // The largest scale word below is "billion", so a trillion and more, like a value that does
    // not parse, is refused.
    if (!n || *n >= 1'000'000'000'000) return std::nullopt;
    std::string text;
    // Numbers from 1900 to 2099 keep their four digits because they may be years; 1850 becomes "1
    // thousand 850".
    if (*n < 1000 || (*n >= 1900 && *n <= 2099)) {
        text = std::to_string(*n);
    } else {
        static constexpr std::pair<std::int64_t, const char*> scales[] = {
            {1'000'000'000, "billion"}, {1'000'000, "million"}, {1'000, "thousand"}};
        for (const auto& [scale, word] : scales) {
            // Takes the three digits that belong to this scale, and groups of zeros are skipped:
            // 2500000 gives "2 million 500 thousand" and 1000005 gives "1 million 5".
            const auto q = (*n / scale) % 1000;
            if (q == 0) continue;
            if (!text.empty()) text += ' ';
            text += std::to_string(q) + " " + word;
        }
        if (const auto r = *n % 1000; r != 0) {
            if (!text.empty()) text += ' ';
            text += std::to_string(r);
        }
    }
    if (!decimals.empty()) {
        // One digit at a time: "3 point 14" would be said "three point fourteen".
        text += " point";
        for (const char32_t d : decimals) text += " " + utf8(std::u32string_view(&d, 1));
    }
    // Added last, so that the scale loop can use an empty text as the sign that nothing has been
    // written yet.
    if (negative) text = "minus " + text;
    return std::pair{std::move(text), std::u32string(remainder)};
}

std::optional<std::string> rewriteNumber(std::u32string_view word) {
    const auto [core, trailing] = splitTrailingPunctuation(word);
    // Codes like "007" are spelled character by character. This comes first because formatNumber
    // refuses a leading zero; a single "0" goes on to it.
    if (core.size() >= 2 && core.front() == U'0' && allDigits(core)) return spellCharacters(core) + utf8(trailing);
    if (auto range = rewriteRange(core)) return *range + utf8(trailing);
    if (auto date = rewriteSlashedDate(core)) return *date + utf8(trailing);
    // Gets the whole word rather than the core, since formatNumber separates the punctuation
    // itself.
    if (auto number = formatNumber(word)) return number->first + utf8(number->second);
    // A number joined to a word, as in "1500-word": the number is formatted and the rest is kept
    // from the hyphen on, giving "1 thousand 500-word".
    const auto dash = word.find(U'-');
    if (dash != std::u32string_view::npos && dash + 1 < word.size() && isAlphabeticScalar(word[dash + 1])) {
        if (auto number = formatNumber(word.substr(0, dash)); number && number->second.empty()) {
            return number->first + utf8(word.substr(dash));
        }
    }
    return std::nullopt;
}

// What an amount is per after its slash ("$2.50/hr", "\u20AC3/kg").
std::optional<std::string_view> perWord(std::u32string_view unit) {
    static constexpr std::array<std::pair<std::u32string_view, std::string_view>, 18> kUnits{{
        {U"hr", "hour"},   {U"h", "hour"},    {U"hour", "hour"}, {U"mo", "month"}, {U"month", "month"}, {U"yr", "year"},
        {U"year", "year"}, {U"wk", "week"},   {U"week", "week"}, {U"d", "day"},    {U"day", "day"},     {U"kg", "kilogram"},
        {U"g", "gram"},    {U"lb", "pound"},  {U"oz", "ounce"},  {U"km", "kilometer"}, {U"mi", "mile"}, {U"ft", "foot"},
    }};
    for (const auto& [written, word] : kUnits) {
        if (written == unit) return word;
    }
    return std::nullopt;
}

// Peels the word from the outside: first a unit after a slash, then a minus before the symbol,
// then the symbol, and last the amount as scaled, decimal or plain number. "$2.50/hr" becomes "2
// dollars and 50 cents per hour".
std::optional<std::string> rewriteMoney(std::u32string_view word) {
    const auto [core, trailing] = splitTrailingPunctuation(word);
    if (const auto slash = core.find(U'/'); slash != std::u32string_view::npos && slash > 0) {
        const auto per = perWord(core.substr(slash + 1));
        // An unlisted unit refuses the whole word rather than reading the amount without it.
        if (!per) return std::nullopt;
        auto amount = rewriteMoney(core.substr(0, slash));
        if (!amount) return std::nullopt;
        return *amount + " per " + std::string(*per) + utf8(trailing);
    }
    // Moves the minus behind the symbol, where formatNumber can read it: "-$5" becomes "$-5" and
    // then "minus 5 dollars". The new word starts with the symbol, so this branch is not entered
    // again.
    if (core.size() >= 2 && core[0] == U'-' && currencyOf(core[1]) != nullptr) {
        std::u32string swapped;
        swapped += core[1];
        swapped += U'-';
        swapped += core.substr(2);
        swapped += trailing;
        return rewriteMoney(swapped);
    }
    const auto parsed = parseCurrency(core);
    if (!parsed) return std::nullopt;
    const auto& [currency, amount] = *parsed;
    std::optional<std::string> result;
    if (const auto scaled = splitScaleSuffix(amount)) {
        result = rewriteScaledMoney(scaled->first, scaled->second, *currency);
        // A scale suffix was found but its number is malformed, so the plain reading is not tried.
        if (!result) return std::nullopt;
    } else if (currency != &kTreskoCurrencies[kCentIndex]) {
        // Skipped for the cent sign, whose decimals are parts of a cent and cannot be split into
        // units and cents.
        result = rewriteDecimalMoney(amount, *currency);
    }
    if (!result) {
        const auto number = formatNumber(amount);
        if (!number) return std::nullopt;
        // The singular needs the amount to be written exactly "1"; "1.0" takes the plural.
        result = number->first + " " + (amount == U"1" ? currency->singular : currency->plural);
    }
    return *result + utf8(trailing);
}

// Joins an amount and a scale written as two words: "$5" and "million." give "5 million dollars.",
// which stands for both words. Punctuation after the amount, as in "$5,", refuses the pair because
// rewriteScaledMoney wants nothing behind the number.
std::optional<std::string> rewriteTwoWordMoney(std::u32string_view first, std::u32string_view second) {
    const auto parsed = parseCurrency(first);
    if (!parsed) return std::nullopt;
    const auto [core, trailing] = splitTrailingPunctuation(second);
    if (!isAllAscii(core)) return std::nullopt;
    for (const char* scale : {"thousand", "million", "billion", "trillion"}) {
        if (utf8(core) != scale) continue;
        auto money = rewriteScaledMoney(parsed->second, scale, *parsed->first);
        if (!money) return std::nullopt;
        return *money + utf8(trailing);
    }
    return std::nullopt;
}

namespace {

// "+49-30-1234567", "+33.6.12.34.56.78": a number dialled abroad in one word,
// its groups apart by one kind of separator, 8 to 15 digits in all.
std::optional<std::string> joinedAbroad(std::u32string_view word) {
    const auto [core, trailing] = splitTrailingPunctuation(word);
    if (core.size() < 2 || core.front() != U'+') return std::nullopt;
    const std::u32string_view number = core.substr(1);
    const std::size_t first = number.find_first_of(U"-.");
    if (first == std::u32string_view::npos) return std::nullopt;
    // The first separator found sets the kind for the whole number; the other kind then counts as
    // a non-digit in a group and refuses the word.
    const char32_t separator = number[first];
    std::string text = "plus ";
    std::size_t digits = 0;
    std::size_t groups = 0;
    // At the last group find gives npos, min turns that into the length, and start moves past it
    // to end the loop. Allowing start to equal the length makes a separator at the very end show
    // up as an empty group, which is refused.
    for (std::size_t start = 0; start <= number.size();) {
        const std::size_t end = std::min(number.find(separator, start), number.size());
        const std::u32string_view group = number.substr(start, end - start);
        if (group.empty() || group.size() > 8) return std::nullopt;
        for (const char32_t c : group) {
            if (!isTreskoDigit(c)) return std::nullopt;
        }
        text += (groups++ > 0 ? ", " : "") + spellCharacters(group);
        digits += group.size();
        start = end + 1;
    }
    // Three groups at least, so a signed decimal such as "+33.6" is not read as a phone number.
    if (groups < 3 || digits < 8 || digits > 15) return std::nullopt;
    return text + utf8(trailing);
}

}  // namespace

// Reads a phone number from word i on and also gives how many words it used, so the caller can
// skip them. i must be a valid index.
std::optional<std::pair<std::string, std::size_t>> rewritePhoneGroups(const std::vector<std::u32string_view>& words,
                                                                      std::size_t i) {
    if (auto abroad = joinedAbroad(words[i])) return std::pair{std::move(*abroad), std::size_t{1}};
    const bool plus = !words[i].empty() && words[i].front() == U'+';
    std::vector<std::u32string_view> groups;
    std::u32string_view kept;
    for (std::size_t j = i; j < words.size(); ++j) {
        auto [group, trailing] = splitTrailingPunctuation(words[j]);
        // The plus is spoken once in front, so it is taken off the first group before its
        // characters are checked.
        if (groups.empty() && plus && !group.empty()) group.remove_prefix(1);
        if (!isPhoneGroup(group)) break;
        groups.push_back(group);
        // Punctuation closes the number, so later digits are not drawn in; the marks are kept to
        // follow the spoken groups.
        if (!trailing.empty()) {
            kept = trailing;
            break;
        }
    }
    const auto yearLikeGroup = [](std::u32string_view g) {
        return g.size() == 4 && ((g[0] == U'1' && g[1] == U'9') || (g[0] == U'2' && g[1] == U'0'));
    };
    bool accepted = false;
    if (groups.size() >= 3) {
        // Three or more groups need one that does not look like a year, so "1999 2000 2001" stays
        // a list of years.
        for (const auto& group : groups) accepted = accepted || !yearLikeGroup(group);
    } else if (groups.size() == 2) {
        // Two groups are weak evidence: they need a plus or a leading zero in either group, so
        // "020 123" passes and "20 123" does not.
        accepted = plus || groups[0].front() == U'0' || groups[1].front() == U'0';
    }
    if (!accepted) return std::nullopt;
    std::string text = plus ? "plus " : "";
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) text += ", ";
        text += spellCharacters(groups[g]);
    }
    return std::pair{text + utf8(kept), groups.size()};
}

// Reads the "in" and the word after it together, as in "ending in -1234". The hyphen there stands
// for hidden characters rather than a minus, so it is dropped and the rest is spelled out.
std::optional<std::string> rewriteEndingIn(const std::optional<std::string>& previous,
                                           const std::vector<std::u32string_view>& words, std::size_t i) {
    if (!previous || i + 1 >= words.size() || words[i] != U"in") return std::nullopt;
    const auto keyword = detail::lowercased(*previous);
    if (keyword != "ending" && keyword != "ends" && keyword != "ended") return std::nullopt;
    const auto [core, trailing] = splitTrailingPunctuation(words[i + 1]);
    if (core.size() < 2 || core.front() != U'-') return std::nullopt;
    bool digit = false;
    for (const char32_t c : core.substr(1)) {
        if (isTreskoDigit(c)) {
            digit = true;
        } else if (!(c >= U'A' && c <= U'Z') && c != U'-') {
            return std::nullopt;
        }
    }
    // Capitals and hyphens are allowed, but without a digit it is no number ending.
    if (!digit) return std::nullopt;
    return "in " + spellCharacters(core.substr(1)) + utf8(trailing);
}

// Reads digits joined by two or more hyphens or underscores. Groups under four digits are kept
// whole and longer ones said digit by digit: "555-123-4567" gives "555 123 4 5 6 7". Hyphens are
// silent, while an underscore is named.
std::optional<std::string> rewriteDigitGroups(std::u32string_view word) {
    const auto [core, trailing] = splitTrailingPunctuation(word);
    if (core.empty()) return std::nullopt;
    std::size_t separators = 0;
    bool underscore = false;
    for (const char32_t c : core) {
        if (c == U'-' || c == U'_') {
            ++separators;
            underscore = underscore || c == U'_';
        } else if (!isTreskoDigit(c)) {
            return std::nullopt;
        }
    }
    // A single separator may be a range or a score, which other rules read.
    if (separators < 2) return std::nullopt;
    std::vector<std::u32string_view> groups;
    // Runs parallel to groups: the separator behind each one, and zero behind the last.
    std::vector<char32_t> after;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= core.size(); ++k) {
        if (k < core.size() && core[k] != U'-' && core[k] != U'_') continue;
        // An empty group comes from a separator at either end or from two in a row, and refuses
        // the word.
        if (k == start) return std::nullopt;
        groups.push_back(core.substr(start, k - start));
        after.push_back(k < core.size() ? core[k] : U'\0');
        start = k + 1;
    }
    // Dates are left for other readings; an underscore rules a date out.
    if (!underscore && looksLikeDate(groups)) return std::nullopt;
    std::string text;
    const auto add = [&text](const std::string& piece) {
        if (!text.empty()) text += ' ';
        text += piece;
    };
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].size() < 4) {
            add(utf8(groups[g]));
        } else {
            for (const char32_t c : groups[g]) add(utf8({&c, 1}));
        }
        if (after[g] == U'_') add("underscore");
    }
    return text + utf8(trailing);
}

}  // namespace ombrisonic::TreskoTextRewriter

namespace ombrisonic::TreskoTextRewriter {

// Reads a form such as "30s" as seconds when the words around it support that; otherwise nullopt
// leaves it open to be a decade.
std::optional<std::string> rewriteSecondsInContext(const std::vector<std::u32string_view>& words, std::size_t i) {
    const auto [core, trailing] = splitTrailingPunctuation(words[i]);
    const std::string written = utf8(core);
    if (!SecondsOrDecade::isTensWithS(written)) return std::nullopt;
    const std::string before = i > 0 ? utf8(words[i - 1]) : std::string();
    // Punctuation after the number ends what the next word could say about it.
    const std::string after = trailing.empty() && i + 1 < words.size() ? utf8(words[i + 1]) : std::string();
    if (!SecondsOrDecade::readsAsSeconds(before, after)) return std::nullopt;
    // Takes the first two characters as the number, which ties this line to the form isTensWithS
    // accepts.
    return written.substr(0, 2) + " seconds" + utf8(trailing);
}

std::optional<std::string> rewriteDecade(std::u32string_view word) {
    auto [core, trailing] = splitTrailingPunctuation(word);
    // Drops an opening apostrophe, straight or curly, so "'90s" is checked as "90s".
    if (!core.empty() && (core.front() == U'\'' || core.front() == U'\u2019')) core.remove_prefix(1);
    // Two or four digits and the "s": "90s" or "1990s".
    if (core.size() != 3 && core.size() != 5) return std::nullopt;
    if (core.back() != U's' || !allDigits(core.substr(0, core.size() - 1))) return std::nullopt;
    const auto words = detail::decadeWords(utf8(core.substr(0, core.size() - 1)));
    if (!words) return std::nullopt;
    return *words + utf8(trailing);
}

std::optional<std::string> rewriteClockTime(std::u32string_view word) {
    const auto [core, trailing] = splitTrailingPunctuation(word);
    const auto colon = core.find(U':');
    // One or two digits before the colon and exactly two characters after it, so "9:30" goes on
    // and "9:5" does not. A second colon would land in the minutes and fail the digit test.
    if (colon == std::u32string_view::npos || colon == 0 || colon > 2 || core.size() != colon + 3) return std::nullopt;
    const auto hours = core.substr(0, colon);
    const auto minutes = core.substr(colon + 1);
    if (!allDigits(hours) || !allDigits(minutes)) return std::nullopt;
    const auto h = readInteger(hours);
    const auto m = readInteger(minutes);
    // Hours end at 23 and minutes at 59, so "24:00" and a ratio such as "16:90" are refused.
    if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
    const auto words = detail::clockWords(utf8(core));
    if (!words) return std::nullopt;
    return *words + utf8(trailing);
}

}  // namespace ombrisonic::TreskoTextRewriter
