/*
 * Turns Spanish text into a phoneme string with stress marks. phonemizeText normalizes and
 * tokenizes the text, then makes two passes. The first sets the stress of each word and spots
 * acronyms, looking one token ahead; the second gets phonemes from the lexicon, the letter names
 * or phonemizeWord and fits them to the neighbouring sounds. That second pass may still change the
 * end of the word before, so the pieces are kept apart until joinPieces sets the spacing.
 */
#include "ombrisonic/g2p/spanish/SpanishG2P.h"

#include "G2PText.h"
#include "ombrisonic/g2p/StressMarks.h"

#include <unordered_map>
#include <unordered_set>

namespace ombrisonic::SpanishG2P {

namespace {

using SpanishWordSet = std::unordered_set<std::string_view>;

// These words lose their stress unless a pause follows; see phonemizeText.
const SpanishWordSet& spanishUnstressedWords() {
    static const SpanishWordSet words = {"de", "la", "el", "en", "que", "y", "los", "a", "las", "se", "del", "con",
                                         "su", "por", "o", "al", "sus", "si", "lo", "le", "sin", "tras", "e", "quien",
                                         "u", "nos", "mis", "me", "te", "mi", "tu", "tus", "les", "os"};
    return words;
}

const SpanishWordSet& spanishSecondaryWords() {
    static const SpanishWordSet words = {"para", "como", "entre", "pero", "cuando", "sobre", "desde",
                                         "hacia", "hasta", "quienes", "bajo", "aunque", "donde", "mientras",
                                         "porque", "nuestros", "nuestra", "nuestro", "nuestras", "ante", "cuanto"};
    return words;
}

// Marks that break the flow of sound between words. The closing and opening sets below decide
// spacing instead, so a mark can be in two sets: "(" is a pause and also clings to the next word.
const SpanishWordSet& spanishPausePunctuation() {
    static const SpanishWordSet marks = {",", ".", "!", "?", ";", ":", "—", "…", "(", ")", "«", "»", "\"", "“", "”"};
    return marks;
}

const SpanishWordSet& spanishClosingPunctuation() {
    static const SpanishWordSet marks = {",", ".", "!", "?", ";", ":", "…", ")", "»", "”"};
    return marks;
}

const SpanishWordSet& spanishOpeningPunctuation() {
    static const SpanishWordSet marks = {"¿", "¡", "(", "«", "“"};
    return marks;
}

// The values are Spanish spellings for phonemizeWord, not phonemes. isAcronym also uses the keys
// as the set of letters that can be spelled out.
const std::unordered_map<std::string_view, std::string_view>& spanishLetterNames() {
    static const std::unordered_map<std::string_view, std::string_view> names = {
        {"a", "a"},   {"b", "be"},  {"c", "ce"},   {"d", "de"},  {"e", "e"},    {"f", "efe"},  {"g", "ge"},
        {"h", "ache"}, {"i", "i"},  {"j", "jota"}, {"k", "ka"},  {"l", "ele"},  {"m", "eme"},  {"n", "ene"},
        {"ñ", "eñe"}, {"o", "o"},   {"p", "pe"},   {"q", "cu"},  {"r", "ere"},  {"s", "ese"},  {"t", "te"},
        {"u", "u"},   {"v", "uve"}, {"w", "uvedoble"}, {"x", "equis"}, {"y", "igriega"}, {"z", "zeta"},
    };
    return names;
}

enum class SpanishItemKind { word, acronym, punctuation };

struct SpanishItem {
    SpanishItemKind kind;
    std::string text;
    Stress stress;
};

std::string replaceAllText(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains from is not
    // replaced again. from must not be empty, or the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Rewrites a final n or d of the previous word for the sound that follows it.
void adaptSpanishBoundary(std::string& last, char32_t first) {
    if (last.empty()) return;
    // Looking at one byte is enough, since n and d are ASCII and no byte of a longer UTF-8
    // character equals them. ŋ and ð take two bytes, hence replace rather than assignment below.
    const char end = last.back();
    if (end == 'n' && (first == U'p' || first == U'b')) {
        last.back() = 'm';
    } else if (end == 'n' && (first == U'ɡ' || first == U'x')) {
        last.replace(last.size() - 1, 1, "ŋ");
    } else if (end == 'd' && std::u32string_view(U"aeiou").find(first) != std::u32string_view::npos) {
        last.replace(last.size() - 1, 1, "ð");
    }
}

// The case-sensitive table wins when both have the word. The result points into a table, so it is
// valid as long as that table is unchanged.
const std::string* spanishLexiconEntry(const std::string& word, const PhonemeTable& lower,
                                       const PhonemeTable& caseSensitive) {
    if (const auto found = caseSensitive.find(word); found != caseSensitive.end()) return &found->second;
    if (const auto found = lower.find(word); found != lower.end()) return &found->second;
    return nullptr;
}

}  // namespace

std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::string word;
    const auto flush = [&] {
        if (!word.empty()) tokens.push_back({std::move(word), true});
        // A moved-from string has unspecified content, so it is cleared before the next word.
        word.clear();
    };
    for (auto& character : g2ptext::graphemes(text)) {
        if (g2ptext::isLetterCharacter(character)) {
            word += character;
            continue;
        }
        flush();
        // Spaces, digits and underscores are dropped but still end a word: "ab1cd" gives "ab" and
        // "cd". Numbers therefore have to be written out as words before this point to be heard.
        if (!g2ptext::isWhitespaceCharacter(character) && !g2ptext::isNumberCharacter(character) && character != "_") {
            tokens.push_back({std::move(character), false});
        }
    }
    flush();
    return tokens;
}

// Accepts an upper-case word that has to be spelled because it cannot be read: "DVD" passes, "ONU"
// has vowels and does not. A lone consonant passes, while a lone vowel or Y counts as a word. More
// than five letters, or a letter without a name, rules it out.
bool isAcronym(std::string_view word) {
    const std::string lower = g2ptext::lowercased(word);
    if (word != g2ptext::uppercased(word) || word == lower) return false;
    const auto characters = g2ptext::graphemes(lower);
    const auto& names = spanishLetterNames();
    for (const auto& character : characters) {
        if (names.count(character) == 0) return false;
    }
    if (characters.size() == 1) {
        static const SpanishWordSet vowels = {"a", "e", "i", "o", "u", "y"};
        return vowels.count(characters[0]) == 0;
    }
    if (characters.size() > 5) return false;
    static const SpanishWordSet vowelsOrY = {"a", "e", "i", "o", "u", "á", "é", "í", "ó", "ú", "ü", "y"};
    for (const auto& character : characters) {
        if (vowelsOrY.count(character) != 0) return false;
    }
    return true;
}

// Each letter name is first given primary stress, then all but the last are lowered to secondary,
// so the acronym sounds as one word with its main stress at the end. Characters without a name are
// skipped.
std::string spellAcronym(std::string_view word) {
    std::vector<std::string> spelled;
    const auto& names = spanishLetterNames();
    for (const auto& character : g2ptext::graphemes(g2ptext::lowercased(word))) {
        if (const auto found = names.find(character); found != names.end()) {
            spelled.push_back(phonemizeWord(found->second, Stress::primary));
        }
    }
    std::string out;
    for (std::size_t i = 0; i < spelled.size(); ++i) {
        out += i + 1 < spelled.size() ? replaceAllText(spelled[i], "ˈ", "ˌ") : spelled[i];
    }
    return out;
}

// Each piece except an opening mark leaves a space behind it, and a closing mark takes back the
// space before it. The pieces "¿", "a", "?" thus give "¿a?". Marks in neither set, such as a dash,
// stand with spaces on both sides.
std::string joinPieces(const std::vector<OutputPiece>& pieces) {
    std::string out;
    for (const auto& piece : pieces) {
        if (!piece.isPunctuation) {
            out += piece.text + " ";
        } else if (spanishClosingPunctuation().count(piece.text) != 0) {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += piece.text + " ";
        } else if (spanishOpeningPunctuation().count(piece.text) != 0) {
            out += piece.text;
        } else {
            out += piece.text + " ";
        }
    }
    const auto first = out.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = out.find_last_not_of(" \t");
    return out.substr(first, last - first + 1);
}

std::string phonemizeText(std::string_view text, const PhonemeTable& lower, const PhonemeTable& caseSensitive) {
    // NFC joins a letter and a combining accent into one character, the form in which word lists
    // and tables are matched.
    std::string prepared = g2ptext::nfc(text);
    prepared = replaceAllText(std::move(prepared), "«", "“");
    prepared = replaceAllText(std::move(prepared), "»", "”");
    // An apostrophe becomes a word break instead of a punctuation token.
    prepared = replaceAllText(std::move(prepared), "'", " ");
    const std::vector<Token> tokens = tokenize(prepared);

    std::vector<SpanishItem> items;
    items.reserve(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (!token.isWord) {
            items.push_back({SpanishItemKind::punctuation, token.text, Stress::none});
            continue;
        }
        std::string word = g2ptext::lowercased(token.text);
        Stress stress = Stress::primary;
        if (spanishUnstressedWords().count(word) != 0) {
            stress = Stress::none;
        } else if (spanishSecondaryWords().count(word) != 0) {
            stress = Stress::secondary;
        }
        // The end of the text counts as a full stop, so a last word is treated as standing before
        // a pause.
        const std::string_view following = i + 1 < tokens.size() ? std::string_view(tokens[i + 1].text) : ".";
        // A weak word before a pause is stressed after all: in "de, la casa" the "de" becomes
        // primary and "la" stays unstressed. Primary stress also opens the lexicon to it in the
        // second pass.
        if (stress != Stress::primary && spanishPausePunctuation().count(following) != 0) stress = Stress::primary;
        // Tested on the token as written, because the lowercased word would never pass.
        const auto kind = isAcronym(token.text) ? SpanishItemKind::acronym : SpanishItemKind::word;
        items.push_back({kind, std::move(word), stress});
    }

    std::vector<OutputPiece> pieces;
    // The last sound before the current word, without stress marks. It is empty at the start and
    // after a pause, which keeps sounds from influencing each other across one.
    std::optional<char32_t> previous;
    for (const auto& item : items) {
        if (item.kind == SpanishItemKind::punctuation) {
            pieces.push_back({true, item.text});
            if (spanishPausePunctuation().count(item.text) != 0) previous.reset();
            continue;
        }
        std::string phonemes;
        bool onlyFirst = false;
        if (item.kind == SpanishItemKind::acronym) {
            phonemes = spellAcronym(item.text);
        } else if (const std::string* entry =
                       item.stress == Stress::primary ? spanishLexiconEntry(item.text, lower, caseSensitive) : nullptr) {
            phonemes = *entry;
            // Tells applyAllophones that the phonemes came from the lexicon rather than from the
            // spelling rules.
            onlyFirst = true;
        } else if (item.text == "y") {
            phonemes = "i";
        } else {
            phonemes = phonemizeWord(item.text, item.stress);
        }
        std::string adapted = applyAllophones(phonemes, previous, onlyFirst);
        const std::string plain = stripStressMarks(adapted);
        // Changes the piece already stored: an "un" ending in n turns to m if this word starts
        // with p or b. Marks such as "¿" are no pause and leave previous set, but as the last
        // piece they still prevent the change.
        if (previous && !pieces.empty() && !pieces.back().isPunctuation && !plain.empty()) {
            adaptSpanishBoundary(pieces.back().text, g2ptext::scalars(plain).front());
        }
        pieces.push_back({false, std::move(adapted)});
        // A word that yields no sound leaves the earlier one in place for the next word.
        if (!plain.empty()) previous = g2ptext::scalars(plain).back();
    }
    return joinPieces(pieces);
}

}  // namespace ombrisonic::SpanishG2P
