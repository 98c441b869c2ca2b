#include "talvero/NumberWords.h"

#include "CleanupSteps.h"
#include "TextPatterns.h"
#include "UnicodeText.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvero {
namespace {

struct NumberWord {
    const char16_t* word;
    std::int64_t value;
};

constexpr std::array<NumberWord, 20> kEnglishUnits{{
    {u"zero", 0},     {u"one", 1},      {u"two", 2},        {u"three", 3},     {u"four", 4},
    {u"five", 5},     {u"six", 6},      {u"seven", 7},      {u"eight", 8},     {u"nine", 9},
    {u"ten", 10},     {u"eleven", 11},  {u"twelve", 12},    {u"thirteen", 13}, {u"fourteen", 14},
    {u"fifteen", 15}, {u"sixteen", 16}, {u"seventeen", 17}, {u"eighteen", 18}, {u"nineteen", 19},
}};
constexpr std::array<NumberWord, 8> kEnglishTens{{
    {u"twenty", 20},
    {u"thirty", 30},
    {u"forty", 40},
    {u"fifty", 50},
    {u"sixty", 60},
    {u"seventy", 70},
    {u"eighty", 80},
    {u"ninety", 90},
}};
constexpr std::array<NumberWord, 3> kEnglishScales{{{u"hundred", 100}, {u"thousand", 1000}, {u"million", 1000000}}};
constexpr std::array<NumberWord, 29> kGermanWords{{
    {u"null", 0},      {u"eins", 1},      {u"ein", 1},       {u"zwei", 2},      {u"drei", 3},      {u"vier", 4},
    {u"fünf", 5},      {u"sechs", 6},     {u"sieben", 7},    {u"acht", 8},      {u"neun", 9},      {u"zehn", 10},
    {u"elf", 11},      {u"zwölf", 12},    {u"dreizehn", 13}, {u"vierzehn", 14}, {u"fünfzehn", 15}, {u"sechzehn", 16},
    {u"siebzehn", 17}, {u"achtzehn", 18}, {u"neunzehn", 19}, {u"zwanzig", 20},  {u"dreißig", 30},  {u"vierzig", 40},
    {u"fünfzig", 50},  {u"sechzig", 60},  {u"siebzig", 70},  {u"achtzig", 80},  {u"neunzig", 90},
}};
constexpr std::int64_t kNumberLimit = 1000000000;

template <std::size_t N>
std::optional<std::int64_t> lookUp(const std::array<NumberWord, N>& table, const icu::UnicodeString& word) {
    const std::u16string_view units(word.getBuffer() ? word.getBuffer() : u"", static_cast<std::size_t>(word.length()));
    for (const auto& entry : table) {
        if (units == entry.word) return entry.value;
    }
    return std::nullopt;
}

template <std::size_t N>
icu::UnicodeString alternatives(const std::array<NumberWord, N>& table) {
    icu::UnicodeString joined;
    for (const auto& entry : table) {
        if (!joined.isEmpty()) joined.append(u'|');
        joined.append(entry.word);
    }
    return joined;
}

std::unique_ptr<icu::RegexPattern> buildNumberRunPattern() {
    const icu::UnicodeString english =
        alternatives(kEnglishUnits) + u"|" + alternatives(kEnglishTens) + u"|" + alternatives(kEnglishScales);
    std::vector<icu::UnicodeString> germanWords;
    for (const auto& entry : kGermanWords) germanWords.emplace_back(entry.word);
    std::stable_sort(germanWords.begin(), germanWords.end(),
                     [](const auto& a, const auto& b) { return a.length() > b.length(); });
    icu::UnicodeString german;
    for (const auto& word : germanWords) {
        if (!german.isEmpty()) german.append(u'|');
        german.append(word);
    }
    const icu::UnicodeString compound = u"[\\p{L}]*(?:und|hundert|tausend)[\\p{L}]*";
    const icu::UnicodeString word = english + u"|" + german + u"|" + compound + u"|and|und";
    return detail::compilePattern(u"\\b(?:" + word + u")(?:[\\s-]+(?:" + word + u"))*\\b", true);
}

const icu::RegexPattern* numberRunPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = buildNumberRunPattern();
    return pattern.get();
}

// The ASCII forms a run's first word may take once case-folded: the number
// words (dreißig folds to dreissig), the joiners, and the compound parts a
// word may contain anywhere.
struct AsciiRunStarts {
    std::vector<std::u16string> prefixes;
    std::array<std::vector<std::u16string>, 26> byFirstLetter;
    std::array<std::u16string_view, 3> compoundParts{u"und", u"hundert", u"tausend"};

    AsciiRunStarts() {
        const auto add = [this](std::u16string_view word) {
            if (std::all_of(word.begin(), word.end(), [](char16_t c) { return c < 0x80; })) prefixes.emplace_back(word);
        };
        for (const auto& entry : kEnglishUnits) add(entry.word);
        for (const auto& entry : kEnglishTens) add(entry.word);
        for (const auto& entry : kEnglishScales) add(entry.word);
        for (const auto& entry : kGermanWords) add(entry.word);
        add(u"dreissig");
        add(u"and");
        add(u"und");
        for (const auto& prefix : prefixes) byFirstLetter[static_cast<std::size_t>(prefix.front() - u'a')].push_back(prefix);
    }

    const std::vector<std::u16string>& wordsStartingLike(std::u16string_view lowerWord) const {
        static const std::vector<std::u16string> none;
        const char16_t first = lowerWord.empty() ? 0 : lowerWord.front();
        return (first >= u'a' && first <= u'z') ? byFirstLetter[static_cast<std::size_t>(first - u'a')] : none;
    }

    // Whether a whole lower-case ASCII word is one word of a run.
    bool isRunWord(std::u16string_view lowerWord) const {
        for (const auto& prefix : wordsStartingLike(lowerWord)) {
            if (lowerWord == prefix) return true;
        }
        for (const auto part : compoundParts) {
            if (lowerWord.find(part) != std::u16string_view::npos) return true;
        }
        return false;
    }

    bool mayStart(std::u16string_view lowerWord) const {
        for (const auto& prefix : wordsStartingLike(lowerWord)) {
            if (lowerWord.substr(0, prefix.size()) == prefix) return true;
        }
        for (const auto part : compoundParts) {
            if (lowerWord.find(part) != std::u16string_view::npos) return true;
        }
        return false;
    }
};

// Where a number run may begin: the first letter of a run of letters not
// preceded by a word character, when that run (lower-cased, if all ASCII)
// begins with a number word or joiner or holds a compound part. A run with
// any other character is always tried.
int32_t nextNumberRunStart(const icu::UnicodeString& text, int32_t from) {
    static const AsciiRunStarts starts;
    const std::u16string_view units(text.getBuffer(), static_cast<std::size_t>(text.length()));
    std::u16string lower;
    std::size_t at = static_cast<std::size_t>(from);
    while (at < units.size()) {
        std::size_t next = 0;
        const UChar32 c = detail::codePointAt(units, at, next);
        if (!detail::isLetterFast(c)) {
            at = next;
            continue;
        }
        const bool boundary = at == 0 || !detail::isCertainlyWordCharacter(detail::codePointBefore(units, at));
        std::size_t end = at;
        bool ascii = true;
        lower.clear();
        while (end < units.size()) {
            std::size_t after = 0;
            const UChar32 letter = detail::codePointAt(units, end, after);
            if (!detail::isLetterFast(letter)) break;
            if (letter >= 0x80) ascii = false;
            if (ascii) lower.push_back(static_cast<char16_t>(letter | 0x20));
            end = after;
        }
        if (boundary && (!ascii || starts.mayStart(lower))) return static_cast<int32_t>(at);
        // Inside the run no word boundary falls between two letters.
        at = end;
    }
    return -1;
}

bool isAsciiWordCharacter(char16_t unit) {
    return ((unit | 0x20) >= 'a' && (unit | 0x20) <= 'z') || (unit >= '0' && unit <= '9') || unit == '_';
}

bool isAsciiLetter(char16_t unit) { return (unit | 0x20) >= 'a' && (unit | 0x20) <= 'z'; }

// The number-run pattern decided by hand where the text around is ASCII: a
// run is ASCII words that are each a whole run word, joined by white space
// and hyphens, ending at the last word followed by a word boundary. Anything
// non-ASCII on the way leaves the try to the pattern.
std::optional<int32_t> asciiNumberRun(const icu::UnicodeString& text, int32_t at) {
    static const AsciiRunStarts words;
    const std::u16string_view units(text.getBuffer(), static_cast<std::size_t>(text.length()));
    const auto start = static_cast<std::size_t>(at);
    if (start > 0) {
        const char16_t before = units[start - 1];
        if (before >= 0x80) return std::nullopt;
        if (isAsciiWordCharacter(before)) return -1;
    }
    std::u16string lower;
    int32_t lastEnd = -1;
    std::size_t position = start;
    while (true) {
        std::size_t end = position;
        lower.clear();
        while (end < units.size() && isAsciiLetter(units[end])) lower.push_back(static_cast<char16_t>(units[end++] | 0x20));
        if (end < units.size() && units[end] >= 0x80) return std::nullopt;
        if (end == position || !words.isRunWord(lower)) break;
        if (end < units.size() && isAsciiWordCharacter(units[end])) break;  // no boundary: cannot end or go on here
        lastEnd = static_cast<int32_t>(end);
        std::size_t next = end;
        while (next < units.size() && ((units[next] >= 0x09 && units[next] <= 0x0D) || units[next] == u' ' ||
                                       units[next] == u'-')) {
            ++next;
        }
        if (next < units.size() && units[next] >= 0x80) return std::nullopt;
        if (next == end) break;
        position = next;
    }
    return lastEnd;
}

std::optional<std::int64_t> germanNumberWord(const icu::UnicodeString& word) {
    if (auto value = lookUp(kGermanWords, word)) return value;
    for (const auto& [suffix, scale] : {std::pair<const char16_t*, std::int64_t>{u"hundert", 100},
                                        std::pair<const char16_t*, std::int64_t>{u"tausend", 1000}}) {
        const icu::UnicodeString ending(suffix);
        if (word.endsWith(ending)) {
            const icu::UnicodeString prefix = detail::substring(word, 0, word.length() - ending.length());
            return lookUp(kGermanWords, prefix).value_or(1) * scale;
        }
    }
    const int32_t joiner = word.indexOf(u"und");
    if (joiner >= 0) {
        const auto left = lookUp(kGermanWords, detail::substring(word, 0, joiner));
        const auto right = lookUp(kGermanWords, detail::substring(word, joiner + 3, word.length()));
        if (left && right && *right >= 20) return *left + *right;
    }
    return std::nullopt;
}

std::optional<std::int64_t> numberPhrase(const icu::UnicodeString& phrase) {
    icu::UnicodeString lower = detail::lowercased(phrase);
    lower.findAndReplace(u"-", u" ");
    std::vector<icu::UnicodeString> words;
    int32_t start = 0;
    while (start <= lower.length()) {
        int32_t end = start;
        while (end < lower.length() && lower.charAt(end) != u' ' && lower.charAt(end) != u'\t') ++end;
        icu::UnicodeString piece = detail::substring(lower, start, end);
        if (!piece.isEmpty() && piece != u"and" && piece != u"und") words.push_back(std::move(piece));
        start = end + 1;
    }
    if (words.empty() || words.size() > 8) return std::nullopt;
    if (words.size() == 1) {
        const auto& only = words.front();
        if (only == u"one" || only == u"ein" || only == u"eins") return std::nullopt;
        if (auto value = germanNumberWord(only)) return value;
    }
    std::int64_t total = 0;
    std::int64_t current = 0;
    for (const auto& word : words) {
        if (auto value = lookUp(kEnglishUnits, word)) {
            current += *value;
        } else if (auto ten = lookUp(kEnglishTens, word)) {
            current += *ten;
        } else if (auto scale = lookUp(kEnglishScales, word)) {
            const std::int64_t multiplier = current < 2 ? 1 : current;
            if (*scale == 100) {
                current = multiplier * 100;
            } else {
                total += multiplier * *scale;
                current = 0;
            }
        } else if (auto german = lookUp(kGermanWords, word)) {
            current += *german;
        } else {
            return std::nullopt;
        }
    }
    const std::int64_t value = total + current;
    if (value >= kNumberLimit) return std::nullopt;
    return value;
}

bool isJoiner(const icu::UnicodeString& word) {
    const icu::UnicodeString lower = detail::lowercased(word);
    return lower == u"and" || lower == u"und";
}

// A run without the joiners at its ends: those belong to the surrounding text
// ("cats and three dogs" keeps its "and"). Empty when only joiners remain.
detail::MatchSpan withoutEndJoiners(const icu::UnicodeString& text, detail::MatchSpan run) {
    std::vector<detail::MatchSpan> words;
    int32_t index = run.start;
    while (index < run.end) {
        const auto isSeparator = [&](int32_t at) {
            return text.charAt(at) == u'-' || detail::isWhiteSpace(text.char32At(at));
        };
        while (index < run.end && isSeparator(index)) index = text.moveIndex32(index, 1);
        const int32_t start = index;
        while (index < run.end && !isSeparator(index)) index = text.moveIndex32(index, 1);
        if (index > start) words.push_back(detail::MatchSpan{start, index});
    }
    auto first = words.begin();
    auto last = words.end();
    while (first != last && isJoiner(detail::substring(text, first->start, first->end))) ++first;
    while (last != first && isJoiner(detail::substring(text, (last - 1)->start, (last - 1)->end))) --last;
    if (first == last) return detail::MatchSpan{run.start, run.start};
    return detail::MatchSpan{first->start, (last - 1)->end};
}

}  // namespace

icu::UnicodeString detail::convertNumberWords(const icu::UnicodeString& text) {
    const auto runs = findAllWhere(numberRunPattern(), text, nextNumberRunStart, asciiNumberRun);
    if (!runs || runs->empty()) return text;
    // Built front to back: replacing in place would move the tail once per run.
    icu::UnicodeString result;
    int32_t copied = 0;
    for (const MatchSpan& found : *runs) {
        const MatchSpan run = withoutEndJoiners(text, found);
        if (run.start == run.end) continue;
        const auto value = numberPhrase(substring(text, run.start, run.end));
        if (!value) continue;
        result.append(text, copied, run.start - copied);
        result.append(icu::UnicodeString(std::to_string(*value).c_str(), -1, icu::UnicodeString::kInvariant));
        copied = run.end;
    }
    result.append(text, copied, text.length() - copied);
    return result;
}

std::string convertNumberWords(std::string_view text) {
    try {
        return detail::toUtf8(detail::convertNumberWords(detail::toUnicode(text)));
    } catch (...) {
        return std::string(text);
    }
}

std::optional<std::int64_t> parseNumberPhrase(std::string_view phrase) {
    try {
        return numberPhrase(detail::toUnicode(phrase));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> parseGermanNumberWord(std::string_view word) {
    try {
        return germanNumberWord(detail::lowercased(detail::toUnicode(word)));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace talvero
