/*
 * Turns Japanese text into phonemes by reading words as hiragana and converting them kana by kana.
 * phonemize runs the stages in order: text preparation, tokenizing, folding readings to hiragana,
 * grouping and spacing in tokens, then cleanup of spaces, brackets and glottal stops. tokens sends
 * each merged word through wordPhonemes, which hands kanaPhoneme every kana with both its
 * neighbours. Folding must come before any table lookup, because ordinary kana are keyed in
 * hiragana only.
 */
#include "ombrisonic/g2p/japanese/JapaneseCutlet.h"

#include "G2PText.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace ombrisonic::JapaneseCutlet {

namespace {

bool isSmallKana(std::string_view c) {
    static const std::unordered_set<std::string_view> small = {"ゃ", "ゅ", "ょ", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ"};
    return small.count(c) != 0;
}

std::string kanaValueOrEmpty(std::string_view key) {
    const std::string* value = kanaTableValue(key);
    return value ? *value : std::string();
}

bool isAsciiCharacter(std::string_view character) {
    return std::all_of(character.begin(), character.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string cutletWithoutLastCharacter(const std::string& text) {
    auto characters = g2ptext::graphemes(text);
    if (!characters.empty()) characters.pop_back();
    std::string out;
    for (const auto& c : characters) out += c;
    return out;
}

// Picks the sound of ん from the first symbol of the next kana's own table value, so んぱ gives "m"
// and んか gives "ŋ". No neighbour, a kana without a value, or a sound outside the lists, such as
// "s", gives "ɴ".
std::string moraicNasal(std::optional<std::string_view> next) {
    const std::string* value = next ? kanaTableValue(*next) : nullptr;
    if (!value || value->empty()) return "ɴ";
    const std::string first = g2ptext::graphemes(*value).front();
    if (first == "m" || first == "p" || first == "b") return "m";
    if (first == "k" || first == "ɡ") return "ŋ";
    if (first == "ɲ" || first == "ʨ" || first == "ʥ") return "ɲ";
    if (first == "n" || first == "t" || first == "d" || first == "ɾ" || first == "z") return "n";
    return "ɴ";
}

}  // namespace

std::optional<std::string> voicedKana(std::string_view kana) {
    static const std::array<std::string_view, 20> plain = {"か", "き", "く", "け", "こ", "さ", "し", "す", "せ", "そ",
                                                           "た", "ち", "つ", "て", "と", "は", "ひ", "ふ", "へ", "ほ"};
    static const std::array<std::string_view, 20> voiced = {"が", "ぎ", "ぐ", "げ", "ご", "ざ", "じ", "ず", "ぜ", "ぞ",
                                                            "だ", "ぢ", "づ", "で", "ど", "ば", "び", "ぶ", "べ", "ぼ"};
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] == kana) return std::string(voiced[i]);
    }
    return std::nullopt;
}

// Returns the sound owed at one position. A pair is emitted by its second kana: in きゃ, き returns
// nothing because the pair exists, and ゃ returns "kʲa". The two pair checks must stay in step and
// ahead of the single-kana lookup, or a sound is doubled or lost.
std::string kanaPhoneme(std::optional<std::string_view> previous, std::string_view current,
                        std::optional<std::string_view> next) {
    if (current == "ゝ" || current == "ヽ") return previous ? kanaValueOrEmpty(*previous) : std::string();
    if (current == "ゞ" || current == "ヾ") {
        const auto voiced = previous ? voicedKana(*previous) : std::nullopt;
        return voiced ? kanaValueOrEmpty(*voiced) : std::string();
    }
    if (current == "〃" || current == "々") return {};
    if (previous) {
        if (const std::string* pair = kanaTableValue(std::string(*previous) + std::string(current))) return *pair;
    }
    if (next) {
        if (kanaTableValue(std::string(current) + std::string(*next))) return {};
        if (isSmallKana(*next)) {
            if (current == "っ") return {};
            // Without a table pair, the last symbol gives way to the small kana's value: はぃ
            // becomes "h" + "i". The small kana then returns empty on its own turn.
            return cutletWithoutLastCharacter(kanaValueOrEmpty(current)) + kanaValueOrEmpty(*next);
        }
    }
    if (isSmallKana(current)) return {};
    if (current == "ー") return "ː";
    if (current == "っ") return "ʔ";
    if (current == "ん") return moraicNasal(next);
    return kanaValueOrEmpty(current);
}

std::string katakanaToHiragana(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : g2ptext::scalars(text)) {
        // The range ァ to ヶ moves down by 0x60, so カ U+30AB becomes か U+304B. ー, ヽ and ヷ lie above
        // it and pass unchanged, so later lookups match them in katakana form.
        if (c >= 0x30A1 && c <= 0x30F6) c -= 0x60;
        g2ptext::appendScalar(out, c);
    }
    return out;
}

// charType selects the source: 3 maps the surface character by character and keeps what the table
// lacks, 6 converts the reading in hira, and other values give an empty string. An all-ASCII
// surface bypasses this and is returned as it is, even if it has a reading.
std::string wordPhonemes(const Word& word) {
    const auto characters = g2ptext::graphemes(word.surface);
    if (std::all_of(characters.begin(), characters.end(), [](const std::string& c) { return isAsciiCharacter(c); })) {
        return word.surface;
    }
    std::string out;
    if (word.charType == 3) {
        for (const auto& c : characters) {
            const std::string* value = kanaTableValue(c);
            out += value ? *value : c;
        }
        return out;
    }
    if (word.charType != 6) return {};
    const auto kana = g2ptext::graphemes(word.hira);
    for (std::size_t k = 0; k < kana.size(); ++k) {
        const auto previous = k > 0 ? std::optional<std::string_view>(kana[k - 1]) : std::nullopt;
        const auto next = k + 1 < kana.size() ? std::optional<std::string_view>(kana[k + 1]) : std::nullopt;
        out += kanaPhoneme(previous, kana[k], next);
    }
    return out;
}

Word mergeWords(const std::vector<Word>& group) {
    Word merged;
    for (const auto& word : group) {
        merged.surface += word.surface;
        merged.hira += word.hira;
    }
    merged.charType = group.empty() ? 6 : group.front().charType;
    return merged;
}

std::vector<std::pair<std::string, bool>> tokens(const std::vector<Word>& words, const WordSet& dictionaryWords) {
    std::vector<Word> merged;
    for (std::size_t i = 0; i < words.size();) {
        std::size_t e = i;
        while (e < words.size() && words[e].charType == words[i].charType) ++e;
        std::size_t groupEnd = i + 1;
        if (!dictionaryWords.empty()) {
            // Tries the longest run first. With A, B and C of one type and AB in the set, ABC
            // misses, AB matches and the next group starts at C. Merging before conversion lets
            // kana see across the tokenizer's word boundary, so a final ん adapts to the kana after
            // it.
            for (std::size_t j = e; j > i + 1; --j) {
                std::string joined;
                for (std::size_t k = i; k < j; ++k) joined += words[k].surface;
                if (dictionaryWords.count(joined)) {
                    groupEnd = j;
                    break;
                }
            }
            // A single word is a group of its own either way.
        }
        merged.push_back(mergeWords({words.begin() + static_cast<std::ptrdiff_t>(i),
                                     words.begin() + static_cast<std::ptrdiff_t>(groupEnd)}));
        i = groupEnd;
    }

    static const std::unordered_set<std::string_view> openingSurfaces = {"「", "『", "«"};
    static const std::unordered_set<std::string_view> closingSurfaces = {"」", "』", "»"};
    static const std::unordered_set<std::string_view> closingPhonemes = {"]", ")", ".", ",", "?", "!", ":"};
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& word : merged) {
        std::string p = wordPhonemes(word);
        bool space = true;
        // The flag means that a space follows the token. An opener forces a space before itself
        // and none after; a closer clears the flag of the token before it and sets its own. Quotes
        // are matched by surface because their curly phonemes are not in closingPhonemes.
        if (openingSurfaces.count(word.surface) || p == "(" || p == "[") {
            if (!out.empty()) out.back().second = true;
            space = false;
        } else if (closingSurfaces.count(word.surface) || closingPhonemes.count(p)) {
            if (!out.empty()) out.back().second = false;
            space = true;
        } else {
            space = p != " ";
        }
        out.emplace_back(std::move(p), space);
    }
    for (auto& [surface, space] : out) {
        for (std::size_t at = surface.find("っ"); at != std::string::npos; at = surface.find("っ", at)) {
            surface.erase(at, std::string_view("っ").size());
        }
    }
    return out;
}

std::string fixGlottalStopSpacing(std::string_view text) {
    static const std::unordered_set<std::string_view> closers = {"!", "\"", ",", ".", ":", ";", "?", "»", "—", "…", "”"};
    static const std::unordered_set<std::string_view> openers = {"\"", "«", "“"};
    const auto chars = g2ptext::graphemes(text);
    std::string out;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] != " ") {
            out += chars[i];
            continue;
        }
        const bool hasPrevious = i > 0;
        const bool hasNext = i + 1 < chars.size();
        // A space before ʔ is dropped, so "a ʔ" becomes "aʔ", but it stays after closing
        // punctuation, as in ". ʔ".
        if (hasNext && chars[i + 1] == "ʔ" && hasPrevious && !closers.count(chars[i - 1])) continue;
        if (hasPrevious && chars[i - 1] == "ʔ") {
            if (hasNext && openers.count(chars[i + 1])) out += ' ';
            continue;
        }
        out += ' ';
    }
    return out;
}

std::string phonemize(std::string_view text, const JapaneseTokenizer& tokenizer, const WordSet& dictionaryWords) {
    if (text.empty()) return {};
    const std::string prepared = prepareText(text);
    std::vector<Word> words;
    for (const auto& found : tokenizer.tokenize(prepared)) {
        const std::string& reading = !found.pron.empty() ? found.pron : !found.kana.empty() ? found.kana : found.surface;
        // Known words and charType 7 become 6 so that wordPhonemes uses their reading. Other
        // unknown words keep their type and may come out silent.
        words.push_back({found.surface, katakanaToHiragana(reading),
                         found.isUnknown && found.charType != 7 ? found.charType : 6});
    }
    std::string joined;
    for (const auto& [surface, space] : tokens(words, dictionaryWords)) {
        joined += surface;
        if (space) joined += ' ';
    }
    std::string collapsed;
    std::size_t at = 0;
    while (at < joined.size()) {
        const std::size_t start = joined.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        const std::size_t end = std::min(joined.find(' ', start), joined.size());
        if (!collapsed.empty()) collapsed += ' ';
        collapsed += joined.substr(start, end - start);
        at = end;
    }
    std::string guillemets;
    // Bytes suffice here, as ASCII parentheses never occur inside a multi-byte UTF-8 character.
    // This precedes fixGlottalStopSpacing because its sets list guillemets, not parentheses.
    for (const char c : collapsed) {
        if (c == '(') {
            guillemets += "«";
        } else if (c == ')') {
            guillemets += "»";
        } else {
            guillemets += c;
        }
    }
    return fixGlottalStopSpacing(guillemets);
}

}  // namespace ombrisonic::JapaneseCutlet
