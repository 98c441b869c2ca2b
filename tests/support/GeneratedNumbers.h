#pragma once
// Numbers as people write them, for the voices' property tests: with signs
// (temperatures, currencies before and after, percentages, unit symbols,
// ratios, addresses with ports, IPv6 (in brackets with a port too), handles, hashtags, versions,
// fractions, sums, signs alone ("−41", "+616", "~50", "R&D"); for the voices
// of other languages improper fractions and
// units glued to their number too) and without
// (decimals, thousands groups, leading zeros, negatives, ranges, spans of
// years, short ranges ("5-10", "1981-89"), scores, "15s", versions,
// telephone numbers; letters and digits glued in turns, "A4", "M30", "x86"),
// drawn from a seed and
// placed in a language's sentence templates ("#" is the number); web and
// e-mail addresses spoken and written; telephone numbers dialled abroad,
// games' scores and dates of three numbers.
// TV_VOICE_PROPERTIES_SEED picks the seed (fixed by default),
// TV_VOICE_PROPERTIES_COUNT the sentences.

#include <algorithm>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace tvtest::generated_numbers {

using Random = std::mt19937;

inline unsigned long setting(const char* name, unsigned long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoul(value, nullptr, 10) : fallback;
}

inline unsigned long seed() { return setting("TV_VOICE_PROPERTIES_SEED", 20261229); }
inline unsigned long count() { return setting("TV_VOICE_PROPERTIES_COUNT", 150); }

inline int below(Random& random, int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

template <std::size_t N>
std::string pick(Random& random, const std::string_view (&words)[N]) {
    return std::string(words[below(random, static_cast<int>(N))]);
}

inline std::string pick(Random& random, std::span<const std::string_view> words) {
    return std::string(words[static_cast<std::size_t>(below(random, static_cast<int>(words.size())))]);
}

inline std::string fill(std::string_view pattern, const std::string& number) {
    std::string out(pattern);
    return out.replace(out.find('#'), 1, number);
}

inline std::string digits(Random& random, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>('0' + below(random, 10));
    return out;
}

// A count without leading zeros, sometimes with a decimal part after `mark`.
inline std::string amount(Random& random, char mark = '.') {
    std::string out = std::to_string(below(random, 4) == 0 ? below(random, 1000) : below(random, 100));
    if (below(random, 2) == 0) out += mark + digits(random, 1 + below(random, 2));
    return out;
}

inline constexpr std::string_view kCurrencySigns[] = {"\u20AC", "$", "\u00A3", "\u00A5"};
inline constexpr std::string_view kUnitSymbols[] = {"ms", "l", "K", "kg", "km", "g", "mm"};
// Glued to the number as people write sizes and times ("883ms", "7B").
inline constexpr std::string_view kGluedUnits[] = {"ms", "B", "K", "GB", "MB", "kg", "km"};
inline constexpr std::string_view kFractions[] = {"\u00BD", "\u2153", "\u00BC", "\u00BE", "\u2154"};
inline constexpr std::string_view kHandles[] = {"talvero", "Anna_K", "dev2", "kwin"};
inline constexpr std::string_view kTags[] = {"TalveroVoice", "Linux", "tbt", "Day1"};

// Signs alone before a number or between letters, which no number class
// reads: the minus sign U+2212 ("−41"), a leading plus ("+616"), "~" for
// about ("~50"), "&" glued between letters or spaced between words ("R&D",
// "AT&T", "Tom & Jerry").
inline constexpr std::string_view kLetterPairs[] = {"R&D", "AT&T", "Q&A", "B&B", "P&L", "M&A"};
inline std::string loneSign(Random& random) {
    switch (below(random, 5)) {
    case 0: return "\u2212" + std::to_string(1 + below(random, 999));
    case 1: return "+" + std::to_string(1 + below(random, 999));
    case 2: return "~" + std::to_string(1 + below(random, 999));
    case 3: return pick(random, kLetterPairs);
    default: return below(random, 2) == 0 ? "Tom & Jerry" : "salt & pepper";
    }
}

// Numbers written with a sign a voice must say in words; decimals with
// `mark` (a German writer's is ',').
inline std::string withSign(Random& random, char mark = '.') {
    const std::string sign = pick(random, kCurrencySigns);
    switch (below(random, 16)) {
    case 0: return (below(random, 2) == 0 ? "-" : "") + amount(random, mark) + (below(random, 2) == 0 ? "\u00B0C" : "\u00B0F");
    case 1: return amount(random, mark) + (below(random, 2) == 0 ? " " : "") + sign;
    case 2: return sign + amount(random, mark);
    case 3: return amount(random, mark) + (below(random, 2) == 0 ? "%" : " %");
    case 4: return amount(random, mark) + " " + pick(random, kUnitSymbols);
    case 5: return std::to_string(1 + below(random, 9)) + ":" + std::to_string(1 + below(random, 9));
    case 6: return "192.168." + std::to_string(below(random, 256)) + "." + std::to_string(below(random, 256)) + ":" +
                   std::to_string(1000 + below(random, 9000));
    case 7: return "2001:db8::" + std::to_string(1 + below(random, 9));
    case 8: return "@" + pick(random, kHandles);
    case 9: return "#" + (below(random, 3) == 0 ? std::to_string(1 + below(random, 20)) : pick(random, kTags));
    case 10: return "v" + std::to_string(below(random, 10)) + "." + std::to_string(below(random, 20)) + "." +
                    std::to_string(below(random, 10));
    case 11: {
        const std::string whole = std::to_string(1 + below(random, 9));
        switch (below(random, 3)) {
        case 0: return whole + " " + pick(random, kFractions);
        case 1: return whole + pick(random, kFractions);
        default: return std::to_string(1 + below(random, 3)) + "/" + std::to_string(4 + below(random, 5));
        }
    }
    case 12: return std::to_string(1 + below(random, 9)) + (below(random, 2) == 0 ? " & " : "&") +
                    std::to_string(1 + below(random, 9));
    case 13: return loneSign(random);
    case 14: return "[2001:db8::" + std::to_string(1 + below(random, 9)) + "]:" + std::to_string(1000 + below(random, 9000));
    default: {
        const int a = below(random, 10), b = below(random, 10);
        return below(random, 2) == 0 ? std::to_string(a) + "+" + std::to_string(b) + "=" + std::to_string(a + b)
                                     : std::to_string(a) + " + " + std::to_string(b) + " = " + std::to_string(a + b);
    }
    }
}

// Improper fractions ("7/4", "11/8") and units glued to their number
// ("883ms", "7B"), which the text steps of the voices in other languages than
// English say in words.
inline std::string improperOrGlued(Random& random) {
    if (below(random, 2) == 0) return std::to_string(1 + below(random, 999)) + pick(random, kGluedUnits);
    const int bottom = 2 + below(random, 7);
    return std::to_string(bottom + 1 + below(random, 9)) + "/" + std::to_string(bottom);
}

// withSign, and improperOrGlued one time in five.
inline std::string withMoreSigns(Random& random, char mark = '.') {
    return below(random, 5) == 0 ? improperOrGlued(random) : withSign(random, mark);
}

// Numbers written with digits and separators alone.
inline std::string plain(Random& random) {
    switch (below(random, 9)) {
    case 0: return std::to_string(below(random, 100)) + "." + digits(random, 1 + below(random, 3));
    case 1: return std::to_string(1 + below(random, 999)) + "," + digits(random, 3) + (below(random, 2) == 0 ? "," + digits(random, 3) : "");
    case 2: return "0" + digits(random, 1 + below(random, 3));
    case 3: return "-" + amount(random);
    case 4: {
        const int from = 1 + below(random, 50);
        return std::to_string(from) + "-" + std::to_string(from + 1 + below(random, 50));
    }
    case 5: {
        if (below(random, 3) == 0) {
            const int from = 1000 + below(random, 2000);
            return std::to_string(from) + "-" + std::to_string(from + 1 + below(random, 30));
        }
        return std::to_string(below(random, 10)) + "-" + std::to_string(below(random, 10));
    }
    case 6: return std::to_string(5 * (1 + below(random, 12))) + "s";
    case 7: return std::to_string(1 + below(random, 9)) + "." + std::to_string(below(random, 20)) + "." +
                   std::to_string(below(random, 10));
    default: return std::to_string(below(random, 100000));
    }
}

// English sentences around numbers whose reading hangs on their shape or the
// words beside them: scores of any digits with a hyphen or an en dash (spaced
// or not, before "in", "at", "to", "on", sentence-final), versions ("3.5.17",
// "v2.10.3", builds "10.0.19045"), service numbers after "call" or "dial", amounts per unit
// ("$2.50/hr", "$3/kg"), milliseconds and numbers glued to letters ("883ms",
// "7B", "13B parameters", "4K", "5G", "10000000A", house numbers "12b"),
// telephone numbers in full stops and
// dates in slashes. `digitsReadBack`: said and read back by the inverse path,
// the sentence keeps its digits (a date's month comes back as a name).
struct EnglishSentence {
    std::string text;
    bool digitsReadBack;
};

inline constexpr std::string_view kEnglishScoreSentences[] = {
    "They won # in extra time.", "We lost # at home.", "City beat them # on Sunday.", "It ended #.",
    "They drew # to stay top.", "We won #!", "A # win in the rain.", "Leeds led # at half time.",
    "They lost # on penalties.", "The final was #, a shock.", "Spurs won #",
};
inline constexpr std::string_view kEnglishVersionSentences[] = {
    "Update to # now.", "We run # on Linux.", "# fixed it.", "Install # today.", "It needs #.",
    "Since # the bug is gone.",
};
inline constexpr std::string_view kEnglishServiceSentences[] = {
    "Call #.", "Call # now.", "In an emergency dial #.", "Dial # at once.", "Please call # right away.",
};
inline constexpr std::string_view kServiceNumbers[] = {"911", "999", "112", "111", "101", "988", "311", "411"};
inline constexpr std::string_view kEnglishPriceSentences[] = {
    "It costs #.", "They charge # now.", "# is the rate.", "Pay # for parking.", "Rent went up to # this year.",
};
inline constexpr std::string_view kPerUnits[] = {"/hr", "/h", "/mo", "/yr", "/kg", "/day", "/wk", " per hour"};
inline constexpr std::string_view kEnglishGluedSentences[] = {
    "It took #.", "A # model runs here.", "The reply came in # flat.", "We saw # today.", "# is enough.",
};
inline constexpr std::string_view kEnglishHouseSentences[] = {
    "She lives at # Elm Street.", "Flat # is empty.", "Go to room # now.", "Gate # opens at noon.", "Seat # is free.",
};
inline constexpr std::string_view kCapitals[] = {"B", "K", "G", "M", "D", "T"};
// Digits glued to letters that no class reads: a voice still says them.
inline constexpr std::string_view kGluedWords[] = {"A4", "mp3", "x86", "Win11", "B2B", "H2O", "4x4", "12b", "iPhone15"};
inline constexpr std::string_view kEnglishPhoneSentences[] = {
    "Call # today.", "My number is # now.", "Ring # after lunch.", "Phone # for details.",
};
inline constexpr std::string_view kEnglishDateSentences[] = {
    "On # we met.", "It was signed #.", "Since # nothing changed.", "Due # at noon.",
};

// A count from 1, below 100 mostly.
inline int smallCount(Random& random) { return below(random, 4) == 0 ? 100 + below(random, 900) : 1 + below(random, 99); }

inline std::string versionPart(Random& random) { return std::to_string(below(random, 3) == 0 ? below(random, 30) : below(random, 10)); }

inline EnglishSentence englishSentence(Random& random) {
    switch (below(random, 7)) {
    case 0: {
        const auto side = [&random] { return std::to_string(below(random, 4) == 0 ? 10 + below(random, 90) : below(random, 10)); };
        const std::string dash = below(random, 3) == 0 ? "\u2013" : "-";
        const std::string gap = below(random, 5) == 0 ? " " : "";
        return {fill(pick(random, kEnglishScoreSentences), side() + gap + dash + gap + side()), true};
    }
    case 1: {
        std::string version = versionPart(random) + "." + versionPart(random);
        const bool named = below(random, 2) == 0;
        if (!named || below(random, 2) == 0) version += "." + versionPart(random);
        // A build's long part ("10.0.19045", "6.1.7601.24500"), no year of a dotted
        // date; said in at most the words the inverse path reads as one span.
        if (below(random, 3) == 0) {
            version = versionPart(random) + "." + versionPart(random) + "." + std::to_string(2100 + below(random, 97900));
            if (!named && below(random, 2) == 0) version += "." + versionPart(random);
        }
        return {fill(pick(random, kEnglishVersionSentences), (named ? (below(random, 4) == 0 ? "V" : "v") : "") + version), true};
    }
    case 2: return {fill(pick(random, kEnglishServiceSentences), pick(random, kServiceNumbers)), true};
    case 3: {
        std::string price = pick(random, kCurrencySigns) + std::to_string(smallCount(random));
        if (below(random, 2) == 0) price += "." + std::to_string(10 + below(random, 90));
        return {fill(pick(random, kEnglishPriceSentences), price + pick(random, kPerUnits)), true};
    }
    case 4: {
        switch (below(random, 5)) {
        case 0: return {fill(pick(random, kEnglishGluedSentences), std::to_string(smallCount(random)) + "ms"), true};
        case 1: {
            // House numbers and codes: a number glued to small letters ("12b").
            std::string letters(1, static_cast<char>('a' + below(random, 26)));
            if (below(random, 3) == 0) letters += static_cast<char>('a' + below(random, 26));
            return {fill(pick(random, kEnglishHouseSentences), std::to_string(smallCount(random)) + letters), false};
        }
        case 2: {
            // A round number of any size glued to a capital ("10000000A").
            const std::string round = std::to_string(1 + below(random, 9)) + std::string(static_cast<std::size_t>(2 + below(random, 14)), '0');
            return {fill(pick(random, kEnglishGluedSentences), round + pick(random, kCapitals)), false};
        }
        default: return {fill(pick(random, kEnglishGluedSentences), std::to_string(smallCount(random)) + pick(random, kCapitals)), true};
        }
    }
    case 5: {
        const std::string phone = std::to_string(200 + below(random, 800)) + "." + std::to_string(100 + below(random, 900)) +
                                  "." + std::to_string(1000 + below(random, 9000));
        return {fill(pick(random, kEnglishPhoneSentences), phone), true};
    }
    default: {
        const std::string date = std::to_string(1 + below(random, 12)) + "/" + std::to_string(1 + below(random, 28)) + "/" +
                                 std::to_string(1990 + below(random, 40));
        return {fill(pick(random, kEnglishDateSentences), date), false};
    }
    }
}

// One to five letters, in one case or now and then mixed ("iPhone").
inline std::string gluedLetters(Random& random) {
    const int count = below(random, 3) == 0 ? 2 + below(random, 4) : 1;
    const bool upper = below(random, 2) == 0;
    std::string out;
    for (int i = 0; i < count; ++i) {
        const bool capital = upper != (i > 0 && below(random, 5) == 0);
        out += static_cast<char>((capital ? 'A' : 'a') + below(random, 26));
    }
    return out;
}

// A digit run: one or two digits, a round number, or any digits (a leading zero too).
inline std::string gluedDigits(Random& random) {
    switch (below(random, 4)) {
    case 0: return std::to_string(1 + below(random, 9));
    case 1: return std::to_string(10 + below(random, 90));
    case 2: return std::to_string(1 + below(random, 9)) + std::string(static_cast<std::size_t>(1 + below(random, 12)), '0');
    default: return digits(random, 1 + below(random, 5));
    }
}

// Capitals before one 0, 1 or 2 ("A1", "CO2"), which the grammars keep as written.
inline bool capitalsThenLowDigit(std::string_view word) {
    if (word.size() < 2 || word.back() < '0' || word.back() > '2') return false;
    return std::all_of(word.begin(), word.end() - 1, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Letters and digits glued in turns, letters first mostly ("A4", "M30",
// "x86", "iPhone15", "B2B", "4x4", "ab12cd", "A04"), or, where `joined`,
// such pieces joined by "-" or "/" once or more, digits first too ("F-16",
// "Q3-Q4", "2-in-1", "B-8-7"); with `lowDigits` false never capitals before
// one 0, 1 or 2 alone.
inline std::string serialWord(Random& random, bool lowDigits, bool joined = true) {
    // Now and then pieces joined by "-" or "/" ("F-16", "A4/A5"); digits may
    // open ("2-in-1", "5-star", "3-D"), and there may be more joins ("B-8-7").
    if (joined && below(random, 4) == 0) {
        const auto piece = [&random] {
            switch (below(random, 3)) {
            case 0: return gluedLetters(random);
            case 1: return gluedDigits(random);
            default: return gluedLetters(random) + gluedDigits(random);
            }
        };
        std::string out = below(random, 3) == 0 ? gluedDigits(random)
                                                : gluedLetters(random) + (below(random, 2) == 0 ? gluedDigits(random) : "");
        const int joins = below(random, 3) == 0 ? 2 + below(random, 2) : 1;
        for (int i = 0; i < joins; ++i) out += (below(random, 3) == 0 ? "/" : "-") + piece();
        // A digit somewhere: letters alone ("x/Q") are no serial; a letter
        // too: digits alone are ranges, scores and telephone numbers.
        if (std::none_of(out.begin(), out.end(), [](char c) { return c >= '0' && c <= '9'; })) out += gluedDigits(random);
        if (!std::any_of(out.begin(), out.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); })) {
            out += "-" + gluedLetters(random);
        }
        return out;
    }
    for (;;) {
        const bool lettersFirst = below(random, 4) != 0;
        const int pieces = 2 + (below(random, 3) == 0 ? below(random, 3) : 0);
        std::string out;
        for (int i = 0; i < pieces; ++i) out += (i % 2 == 0) == lettersFirst ? gluedLetters(random) : gluedDigits(random);
        if (lowDigits || !capitalsThenLowDigit(out)) return out;
    }
}

// A sentence with a word of letters and digits ("A4", "mp3", "M30"), its
// pieces joined by "-" or "/" too ("A4/A5", "d3-45", "2-in-1"): the voices
// say its digits and what joins them whether a class of the grammars reads
// it or not.
inline std::string englishGluedWord(Random& random) {
    return fill(pick(random, kEnglishGluedSentences),
                below(random, 2) == 0 ? pick(random, kGluedWords) : serialWord(random, true));
}

// A number or a range before "/" and a unit: plain, in thousands or with a
// decimal ("1,108/l", "2.5/kg"), ranges with a hyphen or an en dash, glued
// or spaced ("5-1108/l", "5 - 8/h"), and a range set apart from its "/l".
inline constexpr std::string_view kRateUnits[] = {"l", "L", "km", "kg", "h", "min", "ml", "g"};
inline std::string rateAmount(Random& random) {
    switch (below(random, 4)) {
    case 0: return std::to_string(1 + below(random, 999)) + "," + std::to_string(100 + below(random, 900));
    case 1: return std::to_string(below(random, 100)) + "." + std::to_string(1 + below(random, 99));
    default: return std::to_string(below(random, 4) == 0 ? 1000 + below(random, 9000) : 1 + below(random, 99));
    }
}
inline std::string unitRate(Random& random) {
    const std::string unit = "/" + pick(random, kRateUnits);
    if (below(random, 3) == 0) return rateAmount(random) + unit;
    const std::string dash = below(random, 3) == 0 ? "\u2013" : "-";
    const std::string from = rateAmount(random);
    const std::string to = rateAmount(random);
    switch (below(random, 4)) {
    case 0: return from + " " + dash + " " + to + unit;
    case 1: return from + dash + to + " " + unit;
    default: return from + dash + to + unit;
    }
}

// Short ranges: two counts below a thousand, the smaller first ("5-10"),
// and a year with the last two digits of a later year of its century
// ("1981-89"); the other order of two counts stays as written alike.
inline std::string shortRange(Random& random) {
    const std::string dash = below(random, 3) == 0 ? "\u2013" : "-";
    if (below(random, 3) == 0) {
        const int from = 1000 + below(random, 2000);
        const int lastTwo = from % 100;
        if (lastTwo < 99) {
            const int to = lastTwo + 1 + below(random, 99 - lastTwo);
            return std::to_string(from) + dash + (to < 10 ? "0" : "") + std::to_string(to);
        }
    }
    const int low = below(random, 4) == 0 ? below(random, 999) : below(random, 60);
    const int high = low + 1 + (below(random, 4) == 0 ? below(random, 999 - std::min(low, 998)) : below(random, 40));
    return std::to_string(low) + dash + std::to_string(std::min(high, 999));
}

// Web and e-mail addresses as a language says them and as they are written:
// "www." names, plain domains, e-mail addresses and addresses with a path.
// A language's words for the dot, the at sign and the slash; `at` empty where
// the inverse path reads no spoken e-mail address, `dottedNames` false where
// it reads no spoken web address, `marksForAName` the marks a web address
// needs at least to be read (a lone "punto" may end a sentence).
struct AddressWords {
    std::string_view dot;
    std::string_view at;
    std::string_view slash;
    std::string_view www;
    bool dottedNames;
    int marksForAName;
    std::span<const std::string_view> domains;  // what may follow a dot, unread as a letter
};

struct GeneratedAddress {
    std::string spoken;
    std::string written;
};

// Labels no language's inverse path takes for a sentence, digit or letter word.
inline constexpr std::string_view kAddressNames[] = {"talvero", "beispiel", "firma", "kontakt", "muster", "nordwind", "velora"};
inline constexpr std::string_view kAddressDomains[] = {"com", "org", "net", "de", "fr", "uk", "io", "info"};
// Spanish says "de" for the letter d.
inline constexpr std::string_view kSpanishAddressDomains[] = {"com", "org", "net", "es", "mx", "fr", "uk", "info"};
inline constexpr std::string_view kAddressPaths[] = {"hilfe", "kontakt", "preise", "blog", "impressum"};

inline GeneratedAddress address(Random& random, const AddressWords& words) {
    GeneratedAddress out;
    const auto add = [&out](std::string_view spoken, std::string_view written) {
        if (!out.spoken.empty()) out.spoken += ' ';
        out.spoken += spoken;
        out.written += written;
    };
    const auto mark = [&add](std::string_view spoken, char written) { add(spoken, std::string_view(&written, 1)); };
    const int shape = words.at.empty() ? (below(random, 3) == 0 ? 0 : 1 + below(random, 2)) : below(random, 4);
    const bool email = !words.at.empty() && (shape == 3 || !words.dottedNames);
    int marks = 0;
    if (email) {
        const std::string name = pick(random, kAddressNames);
        add(name, name);
        if (below(random, 3) == 0) {
            mark(words.dot, '.');
            const std::string second = pick(random, kAddressNames);
            add(second, second);
        }
        mark(words.at, '@');
    } else if (shape == 0 || below(random, 2) == 0) {
        add(words.www, "www");
        mark(words.dot, '.');
        ++marks;
    }
    const std::string host = pick(random, kAddressNames);
    add(host, host);
    const int labels = 1 + (below(random, 4) == 0 ? 1 : 0) + (marks < words.marksForAName - 1 && !email ? 1 : 0);
    for (int i = 0; i < labels; ++i) {
        mark(words.dot, '.');
        ++marks;
        const std::string domain = pick(random, words.domains);
        add(domain, domain);
    }
    if (!email && (shape == 2 || below(random, 3) == 0)) {
        mark(words.slash, '/');
        const std::string path = pick(random, kAddressPaths);
        add(path, path);
    }
    return out;
}

// A telephone number dialled abroad: "+", a country code, then two to six
// groups apart by one kind of separator, 9 to 13 digits in all ("+49 30
// 12345678", "+33 6 12 34 56 78", "+44-20-7946-0018", "+1.555.123.4567").
// `digits` gets its digits in order.
inline std::string internationalTelephone(Random& random, std::string* digits = nullptr) {
    static constexpr std::string_view kCountries[] = {"1", "33", "34", "39", "44", "49", "52", "81", "86", "91", "351", "420"};
    static constexpr std::string_view kSeparators[] = {" ", " ", " ", "-", "."};
    const std::string country = pick(random, kCountries);
    const std::string separator = pick(random, kSeparators);
    std::string all = country;
    std::string out = "+" + country;
    // Nine to thirteen digits in all, the country's among them; the first
    // group one to three digits, a later one two to four, the last up to eight.
    int rest = 9 + below(random, 5) - static_cast<int>(country.size());
    const auto group = [&](int size) {
        const std::string written = std::to_string(1 + below(random, 9)) + tvtest::generated_numbers::digits(random, size - 1);
        out += separator + written;
        all += written;
        rest -= size;
    };
    group(1 + below(random, 3));
    for (int more = 0; more < 4 && (rest > 8 || (rest > 4 && below(random, 2) == 0)); ++more) {
        group(std::min(2 + below(random, 3), rest - 2));
    }
    group(rest);
    if (digits != nullptr) *digits = all;
    return out;
}

// A game's score written with a hyphen or an en dash, spaced or not ("2-1",
// "3 – 0"), and the same score with a colon ("2:1"): one digit after it,
// so that the colon makes no clock time.
struct WrittenScore {
    std::string dashed;
    std::string colon;
};
inline WrittenScore gameScore(Random& random) {
    const std::string left = std::to_string(below(random, 4) == 0 ? 10 + below(random, 120) : below(random, 10));
    const std::string right = std::to_string(below(random, 10));
    const std::string dash = below(random, 3) == 0 ? "\u2013" : "-";
    const std::string gap = below(random, 4) == 0 ? " " : "";
    return {left + gap + dash + gap + right, left + ":" + right};
}

// A game's score drawn with a dash into one of `sentences`, and what `said`
// makes of it; `wrong` says how it differs from what `said` makes of the same
// sentence with the score's colon form (empty when alike).
struct ScoreReading {
    std::string input, spoken, wrong;
};
template <typename Said>
ScoreReading scoreAsRatio(Random& random, std::span<const std::string_view> sentences, const Said& said) {
    const WrittenScore score = gameScore(random);
    const std::string sentence = pick(random, sentences);
    ScoreReading out{fill(sentence, score.dashed), {}, {}};
    out.spoken = said(out.input);
    const std::string asRatio = said(fill(sentence, score.colon));
    if (out.spoken != asRatio) out.wrong = "not as " + asRatio;
    return out;
}

// A date of three numbers: the day first with points ("15.03.2024", "5.3.2024"),
// the year first ("2024-03-15", "2024/3/15", "2024.03.15"), or the year last
// with a slash or a dash and a day past twelve in either order ("03/15/2024",
// "15/03/2024", "15-3-2024"); the month and day one digit or padded.
struct WrittenDate {
    std::string written;
    int year, month, day;
};
inline WrittenDate numericDate(Random& random) {
    const int year = 1950 + below(random, 90);
    const int month = 1 + below(random, 12);
    const int shape = below(random, 3);
    const int day = shape == 2 ? 13 + below(random, 16) : 1 + below(random, 28);
    const auto padded = [&random](int n) { return (n < 10 && below(random, 2) == 0 ? "0" : "") + std::to_string(n); };
    static constexpr std::string_view kYearFirst[] = {"-", "/", "."};
    static constexpr std::string_view kYearLast[] = {"/", "-"};
    std::string written;
    switch (shape) {
    case 0: written = padded(day) + "." + padded(month) + "." + std::to_string(year); break;
    case 1: {
        const std::string separator = pick(random, kYearFirst);
        written = std::to_string(year) + separator + padded(month) + separator + padded(day);
        break;
    }
    default: {
        const std::string separator = pick(random, kYearLast);
        written = below(random, 2) == 0 ? padded(month) + separator + padded(day) + separator + std::to_string(year)
                                        : padded(day) + separator + padded(month) + separator + std::to_string(year);
        break;
    }
    }
    return {written, year, month, day};
}

// Either kind, three signed forms to every plain one.
inline std::string anyNumber(Random& random) { return below(random, 4) == 0 ? plain(random) : withSign(random); }
inline std::string anyMoreNumber(Random& random) { return below(random, 4) == 0 ? plain(random) : withMoreSigns(random); }

// Signs a phonemizer must never see: each has words in every language.
inline constexpr std::string_view kListedSigns[] = {"\u00B0", "\u20AC", "$", "\u00A3", "\u00A5", "%", ":", "@", "#",
                                                    "\u00BD", "\u2153", "\u00BC", "\u00BE", "\u2154", "&", "+", "=", "/",
                                                    "\u2212", "~"};

enum class Digits { spoken, readByModel };

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a "-" or "/" between two digits counts as a sign left, for a model
// that reads digits but not what joins them.
enum class Joiners { readByModel, spoken };

// The first ASCII digit (unless the model reads digits itself), listed sign,
// or "-" or "/" between two digits (where `joiners` must be spoken) in
// `text`, or empty.
inline std::string rawLeft(std::string_view text, Digits digitsRule, Joiners joiners = Joiners::readByModel) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (digitsRule == Digits::spoken && isDigit(c)) return std::string(1, c);
        if (joiners == Joiners::spoken && (c == '-' || c == '/') && i > 0 && i + 1 < text.size() &&
            isDigit(text[i - 1]) && isDigit(text[i + 1])) {
            return std::string(text.substr(i - 1, 3));
        }
    }
    for (const std::string_view sign : kListedSigns) {
        if (text.find(sign) != std::string_view::npos) return std::string(sign);
    }
    return {};
}

// As rawLeft, and also a hyphen, en dash or slash between digits ("2-0",
// "$2.50/hr") or a dash standing alone between words ("two - zero"): English
// voices say scores, ranges and what an amount is per in words.
inline std::string englishLeft(std::string_view text, Digits digitsRule) {
    if (std::string left = rawLeft(text, digitsRule); !left.empty()) return left;
    const auto digitAt = [&text](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    for (const std::string_view sign : {"-", "\u2013", "/"}) {
        for (std::size_t at = text.find(sign); at != std::string_view::npos; at = text.find(sign, at + 1)) {
            std::size_t before = at;
            if (before > 0 && text[before - 1] == ' ') --before;
            std::size_t after = at + sign.size();
            if (after < text.size() && text[after] == ' ') ++after;
            const bool betweenDigits = before > 0 && digitAt(before - 1) && digitAt(after);
            const bool alone = before < at && after > at + sign.size() && sign != "/";
            if (betweenDigits || alone) return std::string(sign);
        }
    }
    return {};
}

}  // namespace tvtest::generated_numbers
