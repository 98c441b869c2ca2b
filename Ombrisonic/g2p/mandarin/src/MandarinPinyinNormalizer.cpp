/*
 * Converts a written pinyin syllable, with either a tone mark or a trailing tone digit, into base
 * letters and a tone number, with ü spelled as v. The tone-mark route is lenient: characters it
 * does not know are kept in the base. The digit route is strict and returns nothing when the text
 * does not fit the form. Both compare characters in composed form, so precomposed and combining
 * spellings give equal syllables.
 */
#include "ombrisonic/g2p/mandarin/MandarinPinyinNormalizer.h"

#include "G2PText.h"
#include "MandarinText.h"

#include <unordered_map>
#include <utility>

namespace ombrisonic::MandarinPinyinNormalizer {

namespace {

struct ToneMark {
    char base;
    std::int64_t tone;  // 0: the mark carries no tone (ü)
};

// Keys are composed (NFC), so a vowel plus a combining mark finds its entry.
const std::unordered_map<std::string, ToneMark>& pinyinToneMarks() {
    // Built on the first call and reused afterwards; a function-local static is initialised once
    // even when several threads arrive together.
    static const auto table = [] {
        std::unordered_map<std::string, ToneMark> map;
        map.reserve(29);
        const std::pair<const char*, ToneMark> rows[] = {
            {"ā", {'a', 1}}, {"á", {'a', 2}}, {"ǎ", {'a', 3}}, {"à", {'a', 4}},
            {"ē", {'e', 1}}, {"é", {'e', 2}}, {"ě", {'e', 3}}, {"è", {'e', 4}},
            {"ī", {'i', 1}}, {"í", {'i', 2}}, {"ǐ", {'i', 3}}, {"ì", {'i', 4}},
            {"ō", {'o', 1}}, {"ó", {'o', 2}}, {"ǒ", {'o', 3}}, {"ò", {'o', 4}},
            {"ū", {'u', 1}}, {"ú", {'u', 2}}, {"ǔ", {'u', 3}}, {"ù", {'u', 4}},
            {"ǖ", {'v', 1}}, {"ǘ", {'v', 2}}, {"ǚ", {'v', 3}}, {"ǜ", {'v', 4}},
            {"ü", {'v', 0}}, {"ń", {'n', 2}}, {"ň", {'n', 3}}, {"ǹ", {'n', 4}},
            {"ḿ", {'m', 2}},
        };
        for (const auto& [mark, entry] : rows) map.emplace(mark, entry);
        return map;
    }();
    return table;
}

bool isPlainAscii(const std::string& character) {
    return character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80;
}

}  // namespace

bool Syllable::operator==(const Syllable& other) const {
    if (tone != other.tone || erhua != other.erhua || isErhuaSuffix != other.isErhuaSuffix) return false;
    // Composing is needed because normalize() copies unknown characters as written, so equal bases
    // may differ in bytes. The plain comparison comes first to spare that work in the usual case.
    return base == other.base || g2ptext::nfc(base) == g2ptext::nfc(other.base);
}

namespace {

// Latin below the combining marks (and ḿ): one scalar per character, all composed.
bool isPlainPinyinText(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        const auto scalar = g2ptext::decodeScalarAt(text, at, length);
        // Combining marks start at U+0300, so text below that needs no composing. U+1E3F is ḿ, the
        // one key of the mark table that lies above the limit.
        if (scalar >= 0x300 && scalar != 0x1E3F) return false;
        at += length;
    }
    return true;
}

}  // namespace

Syllable normalize(std::string_view text) {
    Syllable syllable;
    syllable.base.reserve(text.size());
    const auto& marks = pinyinToneMarks();
    // Here one scalar is one finished character, so the table can be searched directly, without
    // grapheme splitting or NFC. The loop further down gives the same kind of result for text with
    // combining marks.
    if (isPlainPinyinText(text)) {
        std::string character;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t length = 1;
            if (static_cast<unsigned char>(text[at]) >= 0x80) g2ptext::decodeScalarAt(text, at, length);
            character.assign(text.substr(at, length));
            at += length;
            // The table has no ASCII keys, so one-byte characters skip the lookup.
            const auto found = length > 1 ? marks.find(character) : marks.end();
            if (found != marks.end()) {
                syllable.base.push_back(found->second.base);
                // A plain ü must not wipe out a tone already found. "lǜ" gives base "lv" and tone
                // 4; with several marks the last one that carries a tone wins.
                if (found->second.tone != 0) syllable.tone = found->second.tone;
            } else {
                syllable.base += character;
            }
        }
        return syllable;
    }
    for (const auto& character : mandarintext::characters(text)) {
        if (!isPlainAscii(character)) {
            // An "a" followed by U+030C composes to "ǎ" and so yields base "a" with tone 3.
            const auto found = marks.find(g2ptext::nfc(character));
            if (found != marks.end()) {
                syllable.base.push_back(found->second.base);
                if (found->second.tone != 0) syllable.tone = found->second.tone;
                continue;
            }
        }
        syllable.base += character;
    }
    return syllable;
}

std::optional<Syllable> parseDigitForm(std::string_view text) {
    auto characters = mandarintext::characters(text);
    if (characters.empty()) return std::nullopt;
    const auto& last = characters.back();
    // The tone digit is required and must be 1 to 5: "ma3" goes on, while "ma" and "ma0" give no
    // result.
    if (last.size() != 1 || last[0] < '1' || last[0] > '5') return std::nullopt;
    const std::int64_t tone = last[0] - '0';
    characters.pop_back();
    std::string rest;
    for (const auto& character : characters) rest += character;
    rest = g2ptext::lowercased(rest);
    // A lone digit such as "3" has no syllable in front of it.
    if (rest.empty()) return std::nullopt;
    Syllable syllable;
    syllable.tone = tone;
    // Split again, since lowercasing works on the joined text and may change its characters. "Lü4"
    // arrives here as "lü" and leaves as base "lv" with tone 4.
    for (const auto& character : mandarintext::characters(rest)) {
        const auto composed = g2ptext::nfc(character);
        if (composed == "ü") {
            syllable.base.push_back('v');
        } else if (composed >= std::string_view("a") && composed <= std::string_view("z")) {
            syllable.base += character;
        } else {
            // One unfit character rejects the whole text. "nǐ3" fails here because the composed
            // "ǐ" sorts after "z" by its bytes, so a tone mark and a digit cannot be mixed.
            return std::nullopt;
        }
    }
    return syllable;
}

}  // namespace ombrisonic::MandarinPinyinNormalizer
