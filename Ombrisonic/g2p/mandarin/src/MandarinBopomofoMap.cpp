/*
 * Converts pinyin syllables to a compact Zhuyin-like notation and Zhuyin labels back to pinyin.
 * encode splits a syllable into initial and final, restores the full spelling of the final and
 * looks up one symbol for it; decode takes the tone off a label, looks up both parts and applies
 * the spelling rules in reverse. The two directions share the initials and the zero-initial
 * spellings but have separate tables of finals. A final missing from its table yields no result
 * instead of a partial one.
 */
#include "ombrisonic/g2p/mandarin/MandarinBopomofoMap.h"

#include "G2PText.h"
#include "MandarinText.h"
#include "MandarinBopomofoSymbols.h"
#include "ombrisonic/g2p/mandarin/MandarinPolyphoneCatalog.h"

#include <array>
#include <unordered_map>
#include <utility>

namespace ombrisonic::MandarinBopomofoMap {

namespace {

using StringPair = std::pair<std::string_view, std::string_view>;

// Two-letter initials first: that is the matching order.
constexpr std::array<StringPair, 21> kBopomofoInitials = {{
    {"zh", "ㄓ"}, {"ch", "ㄔ"}, {"sh", "ㄕ"}, {"b", "ㄅ"}, {"p", "ㄆ"}, {"m", "ㄇ"}, {"f", "ㄈ"},
    {"d", "ㄉ"},  {"t", "ㄊ"},  {"n", "ㄋ"},  {"l", "ㄌ"}, {"g", "ㄍ"}, {"k", "ㄎ"}, {"h", "ㄏ"},
    {"j", "ㄐ"},  {"q", "ㄑ"},  {"x", "ㄒ"},  {"r", "ㄖ"}, {"z", "ㄗ"}, {"c", "ㄘ"}, {"s", "ㄙ"},
}};

// One symbol per final, with hanzi standing for many compound ones. The decode table has no entry
// for those hanzi or for ㄝ alone, so it cannot read this notation back. The keys ii and iii are
// not pinyin spellings; encode derives them from i.
constexpr std::array<StringPair, 38> kBopomofoEncodeFinals = {{
    {"a", "ㄚ"},    {"o", "ㄛ"},    {"e", "ㄜ"},   {"ie", "ㄝ"},  {"ai", "ㄞ"},   {"ei", "ㄟ"},  {"ao", "ㄠ"},
    {"ou", "ㄡ"},   {"an", "ㄢ"},   {"en", "ㄣ"},  {"ang", "ㄤ"}, {"eng", "ㄥ"},  {"er", "ㄦ"},  {"i", "ㄧ"},
    {"u", "ㄨ"},    {"v", "ㄩ"},    {"ii", "ㄭ"},  {"iii", "十"}, {"ve", "月"},   {"ia", "压"},  {"ua", "穵"},
    {"ian", "言"},  {"iang", "阳"}, {"iao", "要"}, {"in", "阴"},  {"ing", "应"},  {"iong", "用"}, {"iou", "又"},
    {"ong", "中"},  {"uai", "外"},  {"uan", "万"}, {"uang", "王"}, {"uei", "为"}, {"uen", "文"},  {"ueng", "瓮"},
    {"uo", "我"},   {"van", "元"},  {"vn", "云"},
}};

// Compound finals are spelt with two signs here, and decode matches the whole remainder of a
// label, so the order of rows does not matter.
constexpr std::array<StringPair, 35> kBopomofoDecodeFinals = {{
    {"ㄚ", "a"},     {"ㄛ", "o"},     {"ㄜ", "e"},     {"ㄞ", "ai"},    {"ㄟ", "ei"},   {"ㄠ", "ao"},
    {"ㄡ", "ou"},    {"ㄢ", "an"},    {"ㄣ", "en"},    {"ㄤ", "ang"},   {"ㄥ", "eng"},  {"ㄦ", "er"},
    {"ㄧ", "i"},     {"ㄧㄚ", "ia"},  {"ㄧㄝ", "ie"},  {"ㄧㄠ", "iao"}, {"ㄧㄡ", "iou"}, {"ㄧㄢ", "ian"},
    {"ㄧㄣ", "in"},  {"ㄧㄤ", "iang"}, {"ㄧㄥ", "ing"}, {"ㄨ", "u"},     {"ㄨㄚ", "ua"}, {"ㄨㄛ", "uo"},
    {"ㄨㄞ", "uai"}, {"ㄨㄟ", "uei"}, {"ㄨㄢ", "uan"}, {"ㄨㄣ", "uen"}, {"ㄨㄤ", "uang"}, {"ㄨㄥ", "ueng"},
    {"ㄩ", "v"},     {"ㄩㄝ", "ve"},  {"ㄩㄢ", "van"}, {"ㄩㄣ", "vn"},  {"ㄩㄥ", "iong"},
}};

// Final -> written syllable without an initial.
constexpr std::array<StringPair, 23> kBopomofoZeroInitial = {{
    {"i", "yi"},     {"ia", "ya"},     {"ie", "ye"},   {"iao", "yao"}, {"iou", "you"},   {"ian", "yan"},
    {"in", "yin"},   {"iang", "yang"}, {"ing", "ying"}, {"iong", "yong"}, {"u", "wu"},    {"ua", "wa"},
    {"uo", "wo"},    {"uai", "wai"},   {"uei", "wei"}, {"uan", "wan"}, {"uen", "wen"},   {"uang", "wang"},
    {"ueng", "weng"}, {"v", "yu"},     {"ve", "yue"},  {"van", "yuan"}, {"vn", "yun"},
}};

using StringMap = std::unordered_map<std::string_view, std::string_view>;

// The views point at string literals, which live as long as the program.
struct BopomofoTables {
    StringMap encodeFinals;
    StringMap decodeFinals;
    StringMap decodeInitials;
    StringMap zeroInitialToFinal;
    StringMap finalToZeroInitial;
};

const BopomofoTables& bopomofoTables() {
    static const auto tables = [] {
        BopomofoTables t;
        for (const auto& [k, v] : kBopomofoEncodeFinals) t.encodeFinals.emplace(k, v);
        for (const auto& [k, v] : kBopomofoDecodeFinals) t.decodeFinals.emplace(k, v);
        // Inverting a table relies on its values being unique, since emplace keeps the first of
        // two equal keys and drops the second.
        for (const auto& [k, v] : kBopomofoInitials) t.decodeInitials.emplace(v, k);
        for (const auto& [k, v] : kBopomofoZeroInitial) {
            t.finalToZeroInitial.emplace(k, v);
            t.zeroInitialToFinal.emplace(v, k);
        }
        return t;
    }();
    return tables;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Expects toneless lower-case pinyin with ü as v: zhong with tone 1 gives ㄓ中1, and hua with tone 1
// and erhua gives ㄏ穵R1.
std::optional<std::string> encode(std::string_view syllable, std::int64_t tone, bool erhua) {
    if (syllable.empty()) return std::nullopt;
    const auto& tables = bopomofoTables();
    std::string text(syllable);
    // Undoes the y and w spellings first, because neither letter is an initial in the table: yuan
    // becomes van and wei becomes uei.
    if (const auto zero = tables.zeroInitialToFinal.find(text); zero != tables.zeroInitialToFinal.end()) {
        text = std::string(zero->second);
    }
    std::string_view initial;
    std::string_view initialSymbol;
    // The first match wins, so zh has to be tried before z; otherwise zhong would split into z and
    // hong, which is no final.
    for (const auto& [pinyin, symbol] : kBopomofoInitials) {
        if (startsWith(text, pinyin)) {
            initial = pinyin;
            initialSymbol = symbol;
            break;
        }
    }
    std::string final = text.substr(initial.size());
    // Written i stands for three finals: after z, c, s it becomes ii, after zh, ch, sh, r it
    // becomes iii, and elsewhere it stays i.
    if (final == "i") {
        if (initial == "z" || initial == "c" || initial == "s") final = "ii";
        else if (initial == "zh" || initial == "ch" || initial == "sh" || initial == "r") final = "iii";
    }
    // After j, q and x a written u is ü. This has to precede the un rule below, so that jun gives
    // vn and not uen.
    if ((initial == "j" || initial == "q" || initial == "x") && startsWith(final, "u")) final[0] = 'v';
    // Pinyin shortens these finals only after an initial: gui is g plus uei, liu is l plus iou.
    if (!initial.empty()) {
        if (final == "ui") final = "uei";
        else if (final == "un") final = "uen";
        else if (final == "iu") final = "iou";
    }
    bool writeR = false;
    // An initial plus e takes the er symbol in place of a suffix, so ge with erhua ends in ㄦ.
    // Other syllables keep their final and get an R before the tone digit.
    if (erhua) {
        if (!initial.empty() && final == "e") final = "er";
        else writeR = true;
    }
    std::string out(initialSymbol);
    if (!final.empty()) {
        const auto symbol = tables.encodeFinals.find(final);
        if (symbol == tables.encodeFinals.end()) return std::nullopt;
        out += symbol->second;
    }
    if (writeR) out += "R";
    // A tone outside 1 to 5 is left out and the symbols are still returned.
    if (tone >= 1 && tone <= 5) out += static_cast<char>('0' + tone);
    if (out.empty()) return std::nullopt;
    return out;
}

// Reads a label such as ㄐㄩㄝˊ: tone 2, initial j, final ve, written jue. An unmarked label counts
// as tone 1, and the result never has its erhua flags set.
std::optional<MandarinPinyinNormalizer::Syllable> decode(std::string_view bopomofo) {
    const auto label = MandarinPolyphoneCatalog::toneDigitForm(bopomofo);
    if (label.empty()) return std::nullopt;
    const char last = label.back();
    if (last < '1' || last > '5') return std::nullopt;
    const std::int64_t tone = last - '0';
    const std::string_view body = std::string_view(label).substr(0, label.size() - 1);
    if (body.empty()) return std::nullopt;
    const auto& tables = bopomofoTables();
    std::string initial;
    std::string_view rest = body;
    const auto characters = mandarintext::characters(body);
    // A label whose first character is not an initial is looked up whole as a final.
    if (const auto found = tables.decodeInitials.find(characters.front()); found != tables.decodeInitials.end()) {
        initial = found->second;
        rest = body.substr(characters.front().size());
    }
    std::string final;
    if (!rest.empty()) {
        const auto found = tables.decodeFinals.find(rest);
        if (found == tables.decodeFinals.end()) return std::nullopt;
        final = found->second;
    } else {
        // These seven initials form a syllable without a written final, so ㄓ reads zhi. Other bare
        // initials are rejected.
        if (initial != "zh" && initial != "ch" && initial != "sh" && initial != "r" && initial != "z" &&
            initial != "c" && initial != "s") {
            return std::nullopt;
        }
        final = "i";
    }
    MandarinPinyinNormalizer::Syllable syllable;
    syllable.tone = tone;
    if (!initial.empty()) {
        // Shortens the final as pinyin does after an initial: ㄉㄨㄥ gives dong and ㄌㄧㄡ gives liu,
        // while ㄨㄥ alone stays ueng and becomes weng below.
        if (final == "ueng") final = "ong";
        else if (final == "iou") final = "iu";
        else if (final == "uei") final = "ui";
        else if (final == "uen") final = "un";
        // ü loses its dots only after j, q and x; after n or l the v stays, as in nv.
        if ((initial == "j" || initial == "q" || initial == "x") && startsWith(final, "v")) final[0] = 'u';
        syllable.base = initial + final;
    } else {
        // Finals without an entry, such as a or er, are already complete syllables.
        const auto zero = tables.finalToZeroInitial.find(final);
        syllable.base = zero != tables.finalToZeroInitial.end() ? std::string(zero->second) : final;
    }
    return syllable;
}

// Initials come first, then finals, in table order. The R suffix and the tone digits that encode
// can append are not included.
std::vector<std::string_view> encodingSymbols() {
    std::vector<std::string_view> symbols;
    for (const auto& row : kBopomofoInitials) symbols.push_back(row.second);
    for (const auto& row : kBopomofoEncodeFinals) symbols.push_back(row.second);
    return symbols;
}

// Entries are strings because marks such as — and … take several bytes in UTF-8.
const std::unordered_set<std::string>& allowedPunctuation() {
    static const std::unordered_set<std::string> set = {
        ";", ":", ",", ".", "!", "?", "/", "—", "…", "\"", "(", ")", "“", "”", " ",
    };
    return set;
}

}  // namespace ombrisonic::MandarinBopomofoMap
