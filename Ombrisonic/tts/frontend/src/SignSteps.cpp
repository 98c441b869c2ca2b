/*
 * Builds the shared sign patterns and the small text helpers used around them. Patterns are
 * written once with a placeholder for letters and compiled into two sets, ASCII and every script;
 * a caller picks a set and feeds the captured groups to the helpers. The game check scans a whole
 * sentence for a language's words, and the clock check then tells a time from a score.
 */
#include "SignSteps.h"

#include "FrontendText.h"

#include <span>

namespace ombrisonic::detail::signs {
namespace {

// `pattern` with each "{L}" the letters of `letters`, inside a bracket class.
std::unique_ptr<icu::RegexPattern> compiled(std::u16string_view pattern, Letters letters) {
    // Both replacements are bare class contents, without brackets, because the patterns write the
    // placeholder inside a class, as in "[{L}0-9_]".
    const std::u16string_view with = letters == Letters::ascii ? std::u16string_view(u"A-Za-z") : std::u16string_view(u"\\p{L}");
    std::u16string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Near the end substr returns a shorter view, which cannot equal the three-character
        // placeholder, so no separate length check is needed. The skip of 2 plus the loop's own
        // step passes all three characters.
        if (pattern.substr(i, 3) == u"{L}") {
            out += with;
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return compilePattern(out.c_str());
}

// Words that make a sentence one about a game, stems where the words bend.
constexpr std::string_view kMandarinGameWords[] = {
    "比赛", "比分", "赢", "胜", "输", "负于", "击败", "打败", "战平", "平局", "决赛", "半场", "进球", "球队",
    "主场", "客场", "领先", "落后", "逆转", "踢", "战绩",
};
constexpr std::string_view kJapaneseGameWords[] = {
    "試合", "勝", "負け", "敗", "引き分け", "対戦", "スコア", "決勝", "前半", "後半", "リード", "下し", "破っ",
    "得点", "ゴール", "優勝", "逆転",
};
constexpr std::string_view kHindiGameWords[] = {
    "मैच", "जीत", "जीता", "जीती", "हार", "हारा", "हारी", "हराया", "स्कोर", "गोल", "फाइनल", "फ़ाइनल",
    "मुकाबल", "टीम", "बराबरी", "ड्रॉ",
};
// Entries are matched as substrings, so the stem "empat" finds both "empate" and "empataron".
// Write them in lower case, because only the text is lowered before the search.
constexpr std::string_view kSpanishGameWords[] = {
    "partido", "gan\u00F3", "ganaron", "ganamos", "perdi\u00F3", "perdieron", "perdimos", "empat", "marcador",
    "final", "venci", "goleada", "derrota", "victoria", "resultado",
};
constexpr std::string_view kFrenchGameWords[] = {
    "match", "gagn\u00E9", "perdu", "battu", "nul", "score", "finale", "victoire", "d\u00E9faite", "mi-temps",
    "remport\u00E9",
};

std::span<const std::string_view> gameWordsOf(RuvoTextNormalizer::Language language) {
    switch (language) {
    case RuvoTextNormalizer::Language::mandarin: return kMandarinGameWords;
    case RuvoTextNormalizer::Language::japanese: return kJapaneseGameWords;
    case RuvoTextNormalizer::Language::hindi: return kHindiGameWords;
    case RuvoTextNormalizer::Language::spanish: return kSpanishGameWords;
    case RuvoTextNormalizer::Language::french: return kFrenchGameWords;
    // An empty list makes aboutAGame false for every other language.
    default: return {};
    }
}

Patterns compiledPatterns(Letters l) {
    Patterns p;
    p.hostPort = compiled(uR"((?<![0-9.])([0-9]{1,3}(?:\.[0-9]{1,3}){3}):([0-9]{1,5})(?![0-9]))", l);
    p.version = compiled(uR"((?<![A-Za-z0-9.,])[Vv]([0-9]+(?:\.[0-9]+){1,3})(?![0-9]|\.[0-9]))", l);
    p.fraction = compiled(uR"((?<![0-9.,])(?:([0-9]+)\s?)?([\u00BC-\u00BE\u2150-\u215E])(?![0-9]))", l);
    // The denominator stops at 10, which lets callers index an 11-entry Denominators table with
    // it. In "2/5/2024" the lookahead refuses "2/5" and the lookbehind refuses "5/2".
    p.slashFraction = compiled(uR"((?<![0-9./])([1-9][0-9]?)/([2-9]|10)(?![0-9]|/[0-9]))", l);
    p.hashtag = compiled(uR"((?<![{L}0-9&#])#([{L}][{L}0-9_]*))", l);
    p.numberSign = compiled(uR"((?<![{L}0-9&#])#([0-9]+)(?![{L}0-9]))", l);
    p.mention = compiled(uR"((?<![{L}0-9_.@])@([{L}][{L}0-9_]*)(?![{L}0-9_@]|\.[{L}0-9]))", l);
    p.plus = compiled(uR"((?<=[0-9{L}])\+(?=[0-9{L}])|(?<=[0-9{L}])\s+\+\s+(?=[0-9{L}]))", l);
    p.equals = compiled(uR"((?<=[0-9{L}])=(?=[0-9{L}])|(?<=[0-9{L}])\s+=\s+(?=[0-9{L}]))", l);
    // Also glued between short runs of letters that open a word ("R&D",
    // "AT&T"); "?a=x&b=y" in a query stays for the address readers.
    p.ampersand = compiled(
        uR"((?<=[0-9])\s*&\s*|(?<=\s)&(?=\s)|(?<=(?<![A-Za-z0-9_=&?/.@])[A-Za-z]{1,4})&(?=[A-Za-z]{1,4}(?![A-Za-z0-9_=&])))", l);
    p.colonPair = compiled(uR"((?<![0-9:.,])([0-9]{1,3})\s?:\s?([0-9]{1,3})(?![0-9:]|[.,][0-9]))", l);
    // The guards on both sides refuse a piece of a longer run: "2-1-3" gives no pair at all, and
    // "5-3=2" is left as a sum.
    p.dashPair = compiled(
        uR"((?<![0-9][-\u2013/.:])(?<![0-9.,])([0-9]{1,3})\s?[-\u2013]\s?([0-9]{1,3})(?![0-9]|\s?[-\u2013/.:=][0-9]|\s?=))", l);
    return p;
}

}  // namespace

const Patterns& patterns(Letters letters) {
    // Function statics are compiled once, on the first call, with initialization that is
    // thread-safe. That call builds both sets, whichever one is asked for.
    static const Patterns ascii = compiledPatterns(Letters::ascii);
    static const Patterns any = compiledPatterns(Letters::any);
    return letters == Letters::ascii ? ascii : any;
}

std::string tagWords(std::string_view tag) {
    std::string out;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        const char c = tag[i];
        if (c == '_') {
            out += ' ';
            continue;
        }
        const bool upper = c >= 'A' && c <= 'Z';
        const bool afterLower = i > 0 && tag[i - 1] >= 'a' && tag[i - 1] <= 'z';
        const bool digitAfterLetter = c >= '0' && c <= '9' && i > 0 && !(tag[i - 1] >= '0' && tag[i - 1] <= '9');
        // A capital opens a word only after a lower-case letter, so "HTMLPage" stays whole while
        // "TalveroVoice" splits. A run of digits gets one space before its first digit: "Day12"
        // gives "Day 12".
        if ((upper && afterLower) || digitAfterLetter) out += ' ';
        out += c;
    }
    return out;
}

std::string pointed(std::string_view number, std::string_view point) {
    std::string out;
    for (const char c : number) {
        if (c == '.') out += point;
        else out += c;
    }
    return out;
}

std::string spelledAddress(std::string_view address, std::string_view colon, std::string_view gap) {
    std::string out;
    for (const char c : address) {
        if (!out.empty()) out += gap;
        if (c == ':') out += colon;
        else out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return out;
}

bool aboutAGame(std::string_view text, RuvoTextNormalizer::Language language) {
    // Only ASCII capitals are lowered. Bytes of multi-byte UTF-8 characters lie outside A to Z, so
    // they pass unchanged and the Han, kana and Devanagari words still match.
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const std::string_view word : gameWordsOf(language)) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

bool clockTime(const std::string& hours, const std::string& minutes) {
    // The size test comes first, so "2:1" is refused before any parsing. "3:10" is a time, "98:95"
    // is not. Both strings must be digits short enough for std::stoi, which throws otherwise.
    return minutes.size() == 2 && std::stoi(hours) <= 24 && std::stoi(minutes) < 60;
}

}  // namespace ombrisonic::detail::signs
