/*
 * Maps kana, kana pairs and punctuation to phoneme strings. The table is built on the first lookup
 * and is constant from then on. A missing key gives null, which lets callers tell it from an entry
 * whose value is empty. Pairs are entered as two-kana keys, and kanaPhoneme prefers them to the
 * single kana.
 */
#include "ombrisonic/g2p/japanese/JapaneseCutlet.h"

#include <unordered_map>

namespace ombrisonic::JapaneseCutlet {

namespace {

using KanaTable = std::unordered_map<std::string, std::string>;

KanaTable buildKanaTable() {
    KanaTable table;
    // Matches the lists by position, so they need equal lengths: a shorter value list would be
    // read past its end. emplace keeps the first entry for a repeated key, so a later row cannot
    // override an earlier one.
    const auto row = [&](std::initializer_list<const char*> kana, std::initializer_list<const char*> values) {
        auto value = values.begin();
        for (const char* key : kana) table.emplace(key, *value++);
    };
    // Single kana.
    row({"あ", "い", "う", "え", "お"}, {"a", "i", "ɯ", "e", "o"});
    row({"ぁ", "ぃ", "ぅ", "ぇ", "ぉ"}, {"a", "i", "ɯ", "e", "o"});
    row({"か", "き", "く", "け", "こ"}, {"ka", "kʲi", "kɯ", "ke", "ko"});
    row({"が", "ぎ", "ぐ", "げ", "ご"}, {"ɡa", "ɡʲi", "ɡɯ", "ɡe", "ɡo"});
    row({"さ", "し", "す", "せ", "そ"}, {"sa", "ɕi", "sɨ", "se", "so"});
    row({"ざ", "じ", "ず", "ぜ", "ぞ"}, {"ʣa", "ʥi", "zɨ", "ʣe", "ʣo"});
    row({"た", "ち", "つ", "て", "と"}, {"ta", "ʨi", "ʦɨ", "te", "to"});
    row({"だ", "ぢ", "づ", "で", "ど"}, {"da", "ʥi", "zɨ", "de", "do"});
    row({"な", "に", "ぬ", "ね", "の"}, {"na", "ɲi", "nɯ", "ne", "no"});
    row({"は", "ひ", "ふ", "へ", "ほ"}, {"ha", "çi", "ɸɯ", "he", "ho"});
    row({"ば", "び", "ぶ", "べ", "ぼ"}, {"ba", "bʲi", "bɯ", "be", "bo"});
    row({"ぱ", "ぴ", "ぷ", "ぺ", "ぽ"}, {"pa", "pʲi", "pɯ", "pe", "po"});
    row({"ま", "み", "む", "め", "も"}, {"ma", "mʲi", "mɯ", "me", "mo"});
    row({"や", "ゆ", "よ", "ゃ", "ゅ", "ょ"}, {"ja", "jɯ", "jo", "ja", "jɯ", "jo"});
    row({"ら", "り", "る", "れ", "ろ"}, {"ɾa", "ɾʲi", "ɾɯ", "ɾe", "ɾo"});
    row({"わ", "ゎ", "ゐ", "ゑ", "を"}, {"βa", "βa", "i", "e", "o"});
    // These katakana lie outside the range that katakanaToHiragana folds, so they need keys of
    // their own.
    row({"ヷ", "ヸ", "ヹ", "ヺ"}, {"va", "vʲi", "ve", "vo"});
    row({"ゔ", "ゕ", "ゖ"}, {"vɯ", "ka", "ke"});
    // Kana followed by a small kana: + ぇ ゃ ゅ ょ ("-": no row).
    const auto small = [&](const std::string& first, std::initializer_list<const char*> values) {
        const char* smalls[] = {"ぇ", "ゃ", "ゅ", "ょ"};
        std::size_t i = 0;
        for (const char* value : values) {
            // A skipped slot leaves kanaPhoneme to build the sound: ぎぇ takes "ɡʲi" without its
            // vowel plus "e", giving "ɡʲe".
            if (std::string_view(value) != "-") table.emplace(first + smalls[i], value);
            ++i;
        }
    };
    small("き", {"kʲe", "kʲa", "kʲɨ", "kʲo"});
    small("ぎ", {"-", "ɡʲa", "ɡʲɨ", "ɡʲo"});
    small("し", {"ɕe", "ɕa", "ɕɨ", "ɕo"});
    small("じ", {"ʥe", "ʥa", "ʥɨ", "ʥo"});
    small("ち", {"ʨe", "ʨa", "ʨɨ", "ʨo"});
    small("ぢ", {"-", "ʥa", "ʥɨ", "ʥo"});
    small("に", {"ɲe", "ɲa", "ɲɨ", "ɲo"});
    small("ひ", {"çe", "ça", "çɨ", "ço"});
    small("び", {"-", "bʲa", "bʲɨ", "bʲo"});
    small("ぴ", {"-", "pʲa", "pʲɨ", "pʲo"});
    small("み", {"-", "mʲa", "mʲɨ", "mʲo"});
    small("り", {"-", "ɾʲa", "ɾʲɨ", "ɾʲo"});
    // Further pairs.
    row({"いぇ"}, {"je"});
    // う is a bare vowel, so without these pairs うぃ would lose it and give just "i".
    row({"うぃ", "うぇ", "うぉ"}, {"βi", "βe", "βo"});
    row({"くぁ", "くぃ", "くぇ", "くぉ"}, {"kᵝa", "kᵝi", "kᵝe", "kᵝo"});
    row({"ぐぁ", "ぐぃ", "ぐぇ", "ぐぉ"}, {"ɡᵝa", "ɡᵝi", "ɡᵝe", "ɡᵝo"});
    row({"つぁ", "つぃ", "つぇ", "つぉ"}, {"ʦa", "ʦʲi", "ʦe", "ʦo"});
    row({"てぃ", "てゅ"}, {"tʲi", "tʲɨ"});
    row({"でぃ", "でゅ"}, {"dʲi", "dʲɨ"});
    row({"とぅ", "どぅ"}, {"tɯ", "dɯ"});
    row({"ふぁ", "ふぃ", "ふぇ", "ふぉ", "ふゅ", "ふょ"}, {"ɸa", "ɸʲi", "ɸe", "ɸo", "ɸʲɨ", "ɸʲo"});
    row({"ゔぁ", "ゔぃ", "ゔぇ", "ゔぉ", "ゔゅ", "ゔょ"}, {"va", "vʲi", "ve", "vo", "bʲɨ", "bʲo"});
    // Punctuation.
    row({"。", "、", "，", "？", "！", "：", "；"}, {".", ",", ",", "?", "!", ":", ";"});
    row({"（", "《", "）", "》", "【", "】"}, {"(", "(", ")", ")", "[", "]"});
    row({"「", "『", "«", "」", "』", "»"}, {"“", "“", "“", "”", "”", "”"});
    row({"・", "～", "〜", "—"}, {" ", "—", "—", "—"});
    // Present but empty, so a mark standing alone is silent; without a key, the charType 3 branch
    // would copy it to the output.
    table.emplace("\u3099", "");
    table.emplace("\u309A", "");
    return table;
}

}  // namespace

const std::string* kanaTableValue(std::string_view key) {
    // Initialization happens once even with several threads, and the map is never altered, so
    // returned pointers stay valid until program exit.
    static const KanaTable table = buildKanaTable();
    const auto found = table.find(std::string(key));
    return found == table.end() ? nullptr : &found->second;
}

}  // namespace ombrisonic::JapaneseCutlet
