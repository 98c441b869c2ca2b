/*
 * Turns English text into a phoneme string, word by word. The text is trimmed, its apostrophes are
 * unified, and splitTokens cuts it into words and single marks; each word then goes through a
 * chain of custom entries, lexicon tables, spelling rules and finally a caller-supplied fallback.
 * Table keys are stored in NFC, and lookups compose their candidates to match.
 * normalizePhonemeSymbols is a separate conversion of finished phonemes that phonemize does not
 * call.
 */
#include "ombrisonic/g2p/english/KokoroAneEnglishPhonemizer.h"

#include "G2PText.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/g2p/G2PModel.h"
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/frontend/EnglishTextNormalizer.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

namespace ombrisonic {

namespace {

// Possessives nest ("x's's"): past this depth a word gives no result rather than a deep stack.
constexpr int englishMaxWordDepth = 16;

const AppLogger& englishLogger() {
    static const AppLogger logger("KokoroAneEnglishPhonemizer");
    return logger;
}

std::string englishJoined(const std::vector<std::string>& tokens, std::string_view separator = "") {
    std::string out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) out += separator;
        out += tokens[i];
    }
    return out;
}

// Keys that compose to the same string collapse into one entry, and the one visited last wins. The
// table is taken by value so that its token lists can be moved out.
KokoroAneEnglishPhonemizer::Table englishComposedKeys(KokoroAneEnglishPhonemizer::Table table) {
    KokoroAneEnglishPhonemizer::Table out;
    out.reserve(table.size());
    for (auto& [key, tokens] : table) out[g2ptext::nfc(key)] = std::move(tokens);
    return out;
}

bool englishLetterOrNumber(std::string_view character) {
    return g2ptext::isLetterCharacter(character) || g2ptext::isNumberCharacter(character);
}

bool englishEndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The word without its last two characters ("'s").
std::string englishPossessiveStem(const std::string& word) {
    auto characters = g2ptext::graphemes(word);
    // Counts characters rather than bytes; a word shorter than two gives an empty stem, which the
    // callers test for.
    characters.resize(characters.size() >= 2 ? characters.size() - 2 : 0);
    std::string out;
    for (const auto& c : characters) out += c;
    return out;
}

std::string englishTrimmed(std::string_view text) {
    const auto characters = g2ptext::graphemes(text);
    std::size_t first = 0;
    std::size_t last = characters.size();
    while (first < last && g2ptext::isWhitespaceCharacter(characters[first])) ++first;
    while (last > first && g2ptext::isWhitespaceCharacter(characters[last - 1])) --last;
    std::string out;
    for (std::size_t i = first; i < last; ++i) out += characters[i];
    return out;
}

// Used to decide whether a following symbol keeps an "ɹ". The whole character is compared, so a
// vowel with a combining mark does not count.
bool englishIsVowelSymbol(std::string_view c) {
    static const std::unordered_set<std::string_view> vowels = {"A", "I", "O", "Q", "W", "Y", "a", "æ", "e", "i", "o", "u",
                                                                "ɑ", "ɒ", "ɔ", "ə", "ɛ", "ɜ", "ɪ", "ʊ", "ʌ", "ᵊ", "ᵻ", "ː"};
    return vowels.count(c) != 0;
}

}  // namespace

KokoroAneEnglishPhonemizer::KokoroAneEnglishPhonemizer(Table wordToPhonemes, Table caseSensitiveWordToPhonemes,
                                                       std::unordered_map<std::string, std::string> customLexicon,
                                                       std::unordered_set<std::string> allowedPunctuation, bool british)
    : wordToPhonemes_(englishComposedKeys(std::move(wordToPhonemes))),
      caseSensitiveWordToPhonemes_(englishComposedKeys(std::move(caseSensitiveWordToPhonemes))),
      british_(british) {
    for (auto& [key, phonemes] : customLexicon) customLexicon_[g2ptext::nfc(key)] = std::move(phonemes);
    for (const auto& mark : allowedPunctuation) allowedPunctuation_.insert(g2ptext::nfc(mark));
}

// Wraps the model as the fallback. The reference to it is needed only until this call returns.
std::string KokoroAneEnglishPhonemizer::phonemize(std::string_view text, G2PModel& model) const {
    return phonemize(text, [&model](const std::string& key) { return model.phonemize(key); });
}

std::string KokoroAneEnglishPhonemizer::phonemize(std::string_view text, const WordFallback& fallback) const {
    const std::string trimmed = englishTrimmed(text);
    if (trimmed.empty()) throw KokoroAneError::inputProcessingFailed("(empty input)");
    std::string prepared = trimmed;
    for (const std::string_view variant : {"\u2019", "\u2018", "\u02BC"}) {
        // The plain apostrophe is a single byte, so searching on from at + 1 continues right
        // behind the replacement. Without this step splitTokens and the tests for "'s" would miss
        // typographic apostrophes.
        for (std::size_t at = prepared.find(variant); at != std::string::npos; at = prepared.find(variant, at + 1)) {
            prepared.replace(at, variant.size(), "'");
        }
    }
    std::vector<std::string> pieces;
    for (const auto& token : splitTokens(prepared)) {
        if (token.empty()) continue;
        // A lone mark is kept only if allowed, and joins the piece before it without a space: with
        // X and Y as the phonemes of two words, "x, y" becomes "X, Y". With no piece before it,
        // the mark starts one of its own.
        if (g2ptext::graphemes(token).size() == 1 && !englishLetterOrNumber(token)) {
            if (allowedPunctuation_.count(g2ptext::nfc(token)) != 0) {
                if (pieces.empty()) {
                    pieces.push_back(token);
                } else {
                    pieces.back() += token;
                }
            }
            continue;
        }
        // A word without a pronunciation is left out. The call fails only if nothing at all
        // remains.
        if (auto phonemes = phonemizeWord(token, true, fallback)) pieces.push_back(std::move(*phonemes));
    }
    std::string out = englishJoined(pieces, " ");
    if (out.empty()) throw KokoroAneError::inputProcessingFailed("produced no phonemes for input '" + trimmed + "'");
    return out;
}

// The pointer leads into customLexicon_ and holds only while that map is unchanged.
const std::string* KokoroAneEnglishPhonemizer::customEntry(const std::string& word) const {
    const auto found = customLexicon_.find(g2ptext::nfc(word));
    return found == customLexicon_.end() ? nullptr : &found->second;
}

std::optional<std::string> KokoroAneEnglishPhonemizer::phonemizeWord(const std::string& word, bool allowFallback,
                                                                     const WordFallback& fallback) const {
    return phonemizeWordBounded(word, allowFallback, fallback, 0);
}

// The first source that yields a result wins, so the order of the steps is the order of
// precedence. depth grows with each hyphen part or possessive stem and ends the recursion.
std::optional<std::string> KokoroAneEnglishPhonemizer::phonemizeWordBounded(const std::string& word,
                                                                            bool allowFallback,
                                                                            const WordFallback& fallback,
                                                                            int depth) const {
    if (depth > englishMaxWordDepth) return std::nullopt;
    // Lowercased and without hyphens: "Twenty-One" gives "twentyone". It serves as the second
    // custom lookup and as the fallback's input.
    const std::string key = tokenizeWords(word);
    const std::string lower = g2ptext::lowercased(word);

    if (const std::string* custom = customEntry(word)) return *custom;
    if (const std::string* custom = customEntry(key)) return *custom;

    if (EnglishTextNormalizer::letterNameOverrides().count(word) != 0) {
        if (auto spelled = spellLetterNames(word, caseSensitiveWordToPhonemes_)) return spelled;
        englishLogger().warning("Letter-name override '" + word +
                                "' unspellable (missing per-letter lexicon entries); "
                                "falling back to the bundled pronunciation");
    }

    // Comes before the acronym test, so an uppercase word with a lexicon entry is read as that
    // word and not letter by letter.
    if (auto found = lookupLexicon(word)) return found;

    if (EnglishTextNormalizer::isUppercaseAcronym(word)) {
        // If one letter has no name in the table, the word goes on to the steps below.
        if (auto spelled = spellLetterNames(word, caseSensitiveWordToPhonemes_)) return spelled;
    }

    const bool hyphenated = word.find('-') != std::string::npos;
    // Tries the whole stem before the word is split, so "mother-in-law's" can use an entry for
    // "mother-in-law" and add the ending. Splitting first would pronounce the parts separately.
    if (hyphenated && englishEndsWith(lower, "'s")) {
        const std::string stem = englishPossessiveStem(word);
        if (!stem.empty() && stem.back() != '\'') {
            std::optional<std::string> pronunciation;
            if (const std::string* custom = customEntry(stem)) {
                pronunciation = *custom;
            } else if (const std::string* customKey = customEntry(tokenizeWords(stem))) {
                pronunciation = *customKey;
            } else {
                pronunciation = lookupLexicon(stem);
            }
            if (pronunciation && !pronunciation->empty()) return *pronunciation + possessiveSuffix(*pronunciation, british_);
        }
    }

    if (hyphenated) {
        std::vector<std::string> parts;
        std::string current;
        // Splitting by bytes cannot cut a character, because the byte of "-" never occurs inside a
        // multi-byte UTF-8 sequence. Empty parts vanish, so "-a--b" gives "a" and "b".
        for (const char c : word) {
            if (c == '-') {
                if (!current.empty()) parts.push_back(std::move(current));
                current.clear();
            } else {
                current.push_back(c);
            }
        }
        if (!current.empty()) parts.push_back(std::move(current));
        // A single part, as in "a-", is not split and goes on to the later steps.
        if (parts.size() >= 2) {
            std::vector<std::string> spoken;
            for (const auto& part : parts) {
                auto phonemes = phonemizeWordBounded(part, allowFallback, fallback, depth + 1);
                if (!phonemes || phonemes->empty()) break;
                spoken.push_back(std::move(*phonemes));
            }
            // All parts or none: if one has no phonemes, the partial result is dropped and the
            // word is tried as a whole below.
            if (spoken.size() == parts.size()) return englishJoined(spoken, " ");
        }
    }

    // More than two characters, so a bare "'s" is not taken for a possessive with an empty stem.
    if (g2ptext::graphemes(lower).size() > 2 && englishEndsWith(lower, "'s")) {
        const std::string stem = englishPossessiveStem(word);
        if (!stem.empty() && stem.back() != '\'') {
            // The fallback is barred for the stem. If the stem is not found without it, the
            // fallback gets the full possessive instead of a stem with a guessed ending.
            const auto pronunciation = phonemizeWordBounded(stem, false, fallback, depth + 1);
            if (pronunciation && !pronunciation->empty()) return *pronunciation + possessiveSuffix(*pronunciation, british_);
        }
    }

    // An empty fallback, or a word of which no key characters are left, ends without a result.
    if (allowFallback && !key.empty() && fallback) {
        std::optional<std::vector<std::string>> tokens;
        try {
            tokens = fallback(key);
        } catch (const std::exception& e) {
            englishLogger().warning("G2P failed on word '" + key + "': " + e.what());
            // An exception ends the whole phonemize call, whereas an empty result only skips this
            // word.
            throw;
        }
        if (tokens && !tokens->empty()) return englishJoined(*tokens);
        englishLogger().warning("G2P returned nil for word '" + key + "' \u2014 skipping");
    }
    return std::nullopt;
}

// Words keep their hyphens and inner apostrophes, and other marks become tokens of their own:
// "don't stop!" gives "don't", "stop" and "!".
std::vector<std::string> KokoroAneEnglishPhonemizer::splitTokens(std::string_view text) {
    static const std::array<std::string_view, 6> elided = {"'cause", "'em", "'til", "'tis", "'twas", "'twere"};
    const auto chars = g2ptext::graphemes(text);
    std::vector<std::string> tokens;
    std::string buffer;
    const auto flush = [&] {
        if (!buffer.empty()) tokens.push_back(std::move(buffer));
        // A moved-from string has no specified content, so it is cleared before reuse.
        buffer.clear();
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const std::string& c = chars[i];
        if (g2ptext::isWhitespaceCharacter(c)) {
            flush();
        } else if (englishLetterOrNumber(c) || c == "-") {
            buffer += c;
        } else if (c == "'") {
            const bool hasNext = i + 1 < chars.size();
            // An apostrophe between a begun word and a letter or number belongs to the word. In
            // "dogs'" nothing follows, so it becomes a separate token.
            if (!buffer.empty() && hasNext && englishLetterOrNumber(chars[i + 1])) {
                buffer += c;
                continue;
            }
            // At the start of a word the apostrophe stays only for the listed forms: "'tis" is one
            // token, while "'hello" gives "'" and "hello". The run is collected just for the
            // comparison; its letters are added by the main loop.
            if (buffer.empty() && hasNext && g2ptext::isLetterCharacter(chars[i + 1])) {
                std::string run = "'";
                for (std::size_t k = i + 1; k < chars.size() && g2ptext::isLetterCharacter(chars[k]); ++k) run += chars[k];
                if (std::find(elided.begin(), elided.end(), g2ptext::lowercased(run)) != elided.end()) {
                    buffer += c;
                    continue;
                }
            }
            flush();
            tokens.push_back(c);
        } else {
            flush();
            tokens.push_back(c);
        }
    }
    flush();
    return tokens;
}

// Keeps letters, combining marks, decimal digits and apostrophes of the lowercased word:
// "Mother-in-Law's" gives "motherinlaw's".
std::string KokoroAneEnglishPhonemizer::tokenizeWords(std::string_view word) {
    std::string out;
    for (const char32_t c : g2ptext::scalars(g2ptext::lowercased(word))) {
        const auto category = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
        const bool letterOrMark = (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
        if (letterOrMark || category == U_DECIMAL_DIGIT_NUMBER || c == U'\'') g2ptext::appendScalar(out, c);
    }
    return out;
}

std::optional<std::string> KokoroAneEnglishPhonemizer::lookupLexicon(const std::string& word) const {
    return lookupLexicon(word, wordToPhonemes_, caseSensitiveWordToPhonemes_);
}

// Tries the case-sensitive table first, then the lowercase one, each with the written form before
// the reduced key. The first key found settles it: an entry with no tokens ends the search without
// a result.
std::optional<std::string> KokoroAneEnglishPhonemizer::lookupLexicon(const std::string& word, const Table& lowerTable,
                                                                     const Table& caseSensitiveTable) {
    const std::string key = g2ptext::nfc(tokenizeWords(word));
    const auto entry = [](const PhonemeTokens& tokens) -> std::optional<std::string> {
        if (tokens.empty()) return std::nullopt;
        return englishJoined(tokens);
    };
    for (const std::string& candidate : {g2ptext::nfc(word), key}) {
        if (const auto found = caseSensitiveTable.find(candidate); found != caseSensitiveTable.end()) {
            return entry(found->second);
        }
    }
    for (const std::string& candidate : {g2ptext::nfc(g2ptext::lowercased(word)), key}) {
        if (const auto found = lowerTable.find(candidate); found != lowerTable.end()) return entry(found->second);
    }
    return std::nullopt;
}

// Every character needs a name. One missing or empty entry voids the whole spelling, so no partial
// acronym is returned.
std::optional<std::string> KokoroAneEnglishPhonemizer::spellLetterNames(std::string_view word, const Table& table) {
    std::vector<std::string> names;
    for (const auto& character : g2ptext::graphemes(word)) {
        const auto found = table.find(g2ptext::nfc(character));
        if (found == table.end() || found->second.empty()) return std::nullopt;
        names.push_back(englishJoined(found->second));
    }
    if (names.empty()) return std::nullopt;
    return englishJoined(names, " ");
}

// Picks the ending by the last phoneme: "kæt" takes "s", "dɔɡ" takes "z", and "bʌs" takes "ɪz" in
// British and "ᵻz" otherwise.
std::string KokoroAneEnglishPhonemizer::possessiveSuffix(std::string_view phonemes, bool british) {
    const auto characters = g2ptext::graphemes(phonemes);
    if (characters.empty()) return "z";
    static const std::unordered_set<std::string_view> voiceless = {"p", "t", "k", "f", "θ"};
    static const std::unordered_set<std::string_view> sibilants = {"s", "z", "ʃ", "ʒ", "ʧ", "ʤ"};
    if (voiceless.count(characters.back())) return "s";
    if (sibilants.count(characters.back())) return british ? "ɪz" : "ᵻz";
    return "z";
}

// Works in three passes whose order matters: single symbols are replaced, then each "ɹ" is
// settled, then "æ" and "ɑ" are rewritten. The last pass has to see the length marks the second
// one adds.
std::string KokoroAneEnglishPhonemizer::normalizePhonemeSymbols(std::string_view phonemes) {
    std::vector<std::string> mapped;
    for (auto& c : g2ptext::graphemes(phonemes)) {
        if (c == "O") {
            c = "Q";
        } else if (c == "ᵻ") {
            c = "ɪ";
        } else if (c == "ɾ" || c == "T" || c == "ʔ") {
            c = "t";
        }
        mapped.push_back(std::move(c));
    }
    std::vector<std::string> written;
    for (std::size_t i = 0; i < mapped.size(); ++i) {
        if (mapped[i] != "ɹ") {
            written.push_back(mapped[i]);
            continue;
        }
        // Stress marks are looked past, so the "ɹ" in "əɹˈWnd" counts as standing before a vowel
        // and stays.
        std::size_t next = i + 1;
        while (next < mapped.size() && (mapped[next] == "ˈ" || mapped[next] == "ˌ")) ++next;
        if (next < mapped.size() && englishIsVowelSymbol(mapped[next])) {
            written.push_back("ɹ");
            continue;
        }
        // Looks at what has been written so far. With no vowel after it, "ɜɹ" becomes "ɜː", "ɪɹ"
        // becomes "ɪə", "əɹ" loses its "ɹ", and after other symbols the "ɹ" is kept.
        const std::string last = written.empty() ? "" : written.back();
        if (last == "ɜ" || last == "ɑ" || last == "ɔ" || last == "ɛ") {
            written.push_back("ː");
        } else if (last == "ɪ" || last == "ʊ" || last == "I" || last == "W") {
            written.push_back("ə");
        } else if (last != "ə") {
            written.push_back("ɹ");
        }
    }
    std::string out;
    // "kˈɑɹ" arrives as "kˈɑː" and keeps its "ɑ", while the short one in "lˈɑt" turns into "ɒ".
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] == "æ") {
            out += "a";
        } else if (written[i] == "ɑ" && (i + 1 == written.size() || written[i + 1] != "ː")) {
            out += "ɒ";
        } else {
            out += written[i];
        }
    }
    return out;
}

}  // namespace ombrisonic
