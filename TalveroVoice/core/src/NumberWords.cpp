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
    std::u16string_view word;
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
std::optional<std::int64_t> lookUp(const std::array<NumberWord, N>& table, std::u16string_view word) {
    for (const auto& entry : table) {
        if (word == entry.word) return entry.value;
    }
    return std::nullopt;
}

bool isAscii(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

// The root locale's full lower case of `text` into `out`; ASCII is mapped
// here, the rest by ICU (a mapping may change the length).
void lowerInto(std::u16string_view text, std::u16string& out) {
    if (isAscii(text)) {
        out.resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t unit = text[i];
            out[i] = (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
        }
        return;
    }
    const icu::UnicodeString lower =
        detail::lowercased(icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())));
    out.assign(detail::view(lower));
}

template <std::size_t N>
icu::UnicodeString alternatives(const std::array<NumberWord, N>& table) {
    icu::UnicodeString joined;
    for (const auto& entry : table) {
        if (!joined.isEmpty()) joined.append(u'|');
        joined.append(entry.word.data(), static_cast<int32_t>(entry.word.size()));
    }
    return joined;
}

std::unique_ptr<icu::RegexPattern> buildNumberRunPattern() {
    const icu::UnicodeString english =
        alternatives(kEnglishUnits) + u"|" + alternatives(kEnglishTens) + u"|" + alternatives(kEnglishScales);
    std::vector<icu::UnicodeString> germanWords;
    for (const auto& entry : kGermanWords) germanWords.emplace_back(entry.word.data(), static_cast<int32_t>(entry.word.size()));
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
    // Bit k of entry f: some form begins with letter f then letter k (every form has three letters or more).
    std::array<uint32_t, 26> secondLetters{};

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
        for (const auto& prefix : prefixes) {
            byFirstLetter[static_cast<std::size_t>(prefix[0] - u'a')].push_back(prefix);
            secondLetters[static_cast<std::size_t>(prefix[0] - u'a')] |= uint32_t{1} << (prefix[1] - u'a');
        }
    }

    // The forms that may begin `lowerWord` (a-z only), judged by its first two letters.
    const std::vector<std::u16string>& wordsStartingLike(std::u16string_view lowerWord) const {
        static const std::vector<std::u16string> none;
        if (lowerWord.size() < 2) return none;
        const auto first = static_cast<std::size_t>(lowerWord[0] - u'a');
        if ((secondLetters[first] & (uint32_t{1} << (lowerWord[1] - u'a'))) == 0) return none;
        return byFirstLetter[first];
    }

    // Holds a compound part: "und", "hundert" (which holds "und") or "tausend".
    static bool holdsCompoundPart(std::u16string_view lowerWord) {
        for (std::size_t i = 0; i + 3 <= lowerWord.size(); ++i) {
            if (lowerWord[i] == u'u' && lowerWord[i + 1] == u'n' && lowerWord[i + 2] == u'd') return true;
            if (lowerWord[i] == u't' && lowerWord.substr(i, 7) == u"tausend") return true;
        }
        return false;
    }

    // Whether a whole lower-case ASCII word is one word of a run.
    bool isRunWord(std::u16string_view lowerWord) const {
        for (const auto& prefix : wordsStartingLike(lowerWord)) {
            if (lowerWord == prefix) return true;
        }
        return holdsCompoundPart(lowerWord);
    }

    bool mayStart(std::u16string_view lowerWord) const {
        for (const auto& prefix : wordsStartingLike(lowerWord)) {
            if (lowerWord.starts_with(prefix)) return true;
        }
        return holdsCompoundPart(lowerWord);
    }
};

bool isAsciiWordCharacter(char16_t unit) {
    return ((unit | 0x20) >= 'a' && (unit | 0x20) <= 'z') || (unit >= '0' && unit <= '9') || unit == '_';
}

bool isAsciiLetter(char16_t unit) { return (unit | 0x20) >= 'a' && (unit | 0x20) <= 'z'; }

// All-ASCII words longer than this are left to the pattern: no number word is that long.
constexpr std::size_t kLongestAsciiWord = 32;

// Where a number run may begin: the first letter of a run of letters not
// preceded by a word character, when that run (lower-cased, if all ASCII)
// begins with a number word or joiner or holds a compound part. A run with
// any other character, or a very long one, is always tried.
int32_t nextNumberRunStart(const icu::UnicodeString& text, int32_t from) {
    static const AsciiRunStarts starts;
    std::array<char16_t, kLongestAsciiWord> lower;
    const std::u16string_view units = detail::view(text);
    std::size_t at = static_cast<std::size_t>(from);
    while (at < units.size()) {
        if (units[at] < 0x80 && !isAsciiLetter(units[at])) {
            ++at;
            continue;
        }
        std::size_t next = 0;
        const UChar32 c = detail::codePointAt(units, at, next);
        if (!detail::isLetterFast(c)) {
            at = next;
            continue;
        }
        const bool boundary = at == 0 || !detail::isCertainlyWordCharacter(detail::codePointBefore(units, at));
        std::size_t end = at;
        std::size_t length = 0;
        bool ascii = true;
        while (end < units.size()) {
            const char16_t unit = units[end];
            if (unit < 0x80) {
                if (!isAsciiLetter(unit)) break;
                if (length < lower.size()) lower[length] = static_cast<char16_t>(unit | 0x20);
                ++length;
                ++end;
                continue;
            }
            std::size_t after = 0;
            if (!detail::isLetterFast(detail::codePointAt(units, end, after))) break;
            ascii = false;
            end = after;
        }
        if (boundary && (!ascii || length > lower.size() || starts.mayStart(std::u16string_view(lower.data(), length)))) {
            return static_cast<int32_t>(at);
        }
        // Inside the run no word boundary falls between two letters.
        at = end;
    }
    return -1;
}

// The number-run pattern decided by hand where the text around is ASCII: a
// run is ASCII words that are each a whole run word, joined by white space
// and hyphens, ending at the last word followed by a word boundary. Anything
// non-ASCII on the way, or a very long word, leaves the try to the pattern.
std::optional<int32_t> asciiNumberRun(const icu::UnicodeString& text, int32_t at) {
    static const AsciiRunStarts words;
    std::array<char16_t, kLongestAsciiWord> lower;
    const std::u16string_view units = detail::view(text);
    const auto start = static_cast<std::size_t>(at);
    if (start > 0) {
        const char16_t before = units[start - 1];
        if (before >= 0x80) return std::nullopt;
        if (isAsciiWordCharacter(before)) return -1;
    }
    int32_t lastEnd = -1;
    std::size_t position = start;
    while (true) {
        std::size_t end = position;
        while (end < units.size() && isAsciiLetter(units[end])) {
            if (end - position == lower.size()) return std::nullopt;
            lower[end - position] = static_cast<char16_t>(units[end] | 0x20);
            ++end;
        }
        if (end < units.size() && units[end] >= 0x80) return std::nullopt;
        if (end == position || !words.isRunWord(std::u16string_view(lower.data(), end - position))) break;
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

std::optional<std::int64_t> germanNumberWord(std::u16string_view word) {
    if (auto value = lookUp(kGermanWords, word)) return value;
    for (const auto& [suffix, scale] : {std::pair<std::u16string_view, std::int64_t>{u"hundert", 100},
                                        std::pair<std::u16string_view, std::int64_t>{u"tausend", 1000}}) {
        if (word.ends_with(suffix)) {
            return lookUp(kGermanWords, word.substr(0, word.size() - suffix.size())).value_or(1) * scale;
        }
    }
    const std::size_t joiner = word.find(u"und");
    if (joiner != std::u16string_view::npos) {
        const auto left = lookUp(kGermanWords, word.substr(0, joiner));
        const auto right = lookUp(kGermanWords, word.substr(joiner + 3));
        if (left && right && *right >= 20) return *left + *right;
    }
    return std::nullopt;
}

// A phrase already in lower case: hyphens, spaces and tabs part its words.
std::optional<std::int64_t> lowerNumberPhrase(std::u16string_view lower) {
    constexpr std::size_t kMostWords = 8;
    std::array<std::u16string_view, kMostWords> words;
    std::size_t count = 0;
    for (std::size_t start = 0; start <= lower.size();) {
        std::size_t end = start;
        while (end < lower.size() && lower[end] != u' ' && lower[end] != u'\t' && lower[end] != u'-') ++end;
        const std::u16string_view piece = lower.substr(start, end - start);
        if (!piece.empty() && piece != u"and" && piece != u"und") {
            if (count == kMostWords) return std::nullopt;
            words[count++] = piece;
        }
        start = end + 1;
    }
    if (count == 0) return std::nullopt;
    if (count == 1) {
        const std::u16string_view only = words.front();
        if (only == u"one" || only == u"ein" || only == u"eins") return std::nullopt;
        if (auto value = germanNumberWord(only)) return value;
    }
    std::int64_t total = 0;
    std::int64_t current = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::u16string_view word = words[i];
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

// `lower` is scratch space, reused across calls.
std::optional<std::int64_t> numberPhrase(std::u16string_view phrase, std::u16string& lower) {
    lowerInto(phrase, lower);
    return lowerNumberPhrase(lower);
}

bool isJoiner(std::u16string_view word) {
    if (word.size() == 3 && isAscii(word)) {
        const char16_t first = static_cast<char16_t>(word[0] | 0x20);
        return (first == u'a' || first == u'u') && (word[1] | 0x20) == u'n' && (word[2] | 0x20) == u'd';
    }
    if (isAscii(word)) return false;
    std::u16string lower;
    lowerInto(word, lower);
    return lower == u"and" || lower == u"und";
}


// A run without the joiners at its ends: those belong to the surrounding text
// ("cats and three dogs" keeps its "and"). Empty when only joiners remain.
detail::MatchSpan withoutEndJoiners(std::u16string_view text, detail::MatchSpan run) {
    const auto end = static_cast<std::size_t>(run.end);
    const auto isSeparatorAt = [&](std::size_t at, std::size_t& next) {
        const UChar32 c = detail::codePointAt(text, at, next);
        return c == u'-' || detail::isWhiteSpace(c);
    };
    int32_t first = -1;
    int32_t last = -1;
    std::size_t index = static_cast<std::size_t>(run.start);
    while (index < end) {
        std::size_t next = 0;
        while (index < end && isSeparatorAt(index, next)) index = next;
        const std::size_t start = index;
        while (index < end && !isSeparatorAt(index, next)) index = next;
        if (index > start && !isJoiner(text.substr(start, index - start))) {
            if (first < 0) first = static_cast<int32_t>(start);
            last = static_cast<int32_t>(index);
        }
    }
    if (first < 0) return detail::MatchSpan{run.start, run.start};
    return detail::MatchSpan{first, last};
}

}  // namespace

icu::UnicodeString detail::convertNumberWords(const icu::UnicodeString& text) {
    const auto runs = findAllWhere(numberRunPattern(), text, nextNumberRunStart, asciiNumberRun);
    if (!runs || runs->empty()) return text;
    const std::u16string_view units = detail::view(text);
    // Built front to back: replacing in place would move the tail once per run.
    icu::UnicodeString result;
    if (result.getBuffer(text.length()) != nullptr) result.releaseBuffer(0);
    std::u16string lower;
    int32_t copied = 0;
    for (const MatchSpan& found : *runs) {
        const MatchSpan run = withoutEndJoiners(units, found);
        if (run.start == run.end) continue;
        const auto value = numberPhrase(units.substr(static_cast<std::size_t>(run.start),
                                                     static_cast<std::size_t>(run.end - run.start)),
                                        lower);
        if (!value) continue;
        result.append(text, copied, run.start - copied);
        const std::string digits = std::to_string(*value);
        for (const char digit : digits) result.append(static_cast<char16_t>(digit));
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
        std::u16string lower;
        return numberPhrase(detail::view(detail::toUnicode(phrase)), lower);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> parseGermanNumberWord(std::string_view word) {
    try {
        return germanNumberWord(detail::view(detail::lowercased(detail::toUnicode(word))));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace talvero
