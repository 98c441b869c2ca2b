#pragma once
// English sentence -> phoneme string: custom lexicon, letter-name spelling,
// the engine's lexicon tables, hyphens and possessives, then a per-word
// fallback (a neural model) for what none of them covers. An immutable value;
// use it from any thread. Words are processed one after another, so one call
// never runs the fallback concurrently.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ombrisonic {

class G2PModel;

class KokoroAneEnglishPhonemizer {
public:
    // A lexicon entry: phoneme tokens joined without separator.
    using PhonemeTokens = std::vector<std::string>;
    using Table = std::unordered_map<std::string, PhonemeTokens>;
    // Lookup key -> phoneme tokens, or nothing; may throw (the error ends the call).
    using WordFallback = std::function<std::optional<std::vector<std::string>>(const std::string& key)>;

    // Keys are compared by canonical equivalence. allowedPunctuation holds
    // single characters copied into the output.
    KokoroAneEnglishPhonemizer(Table wordToPhonemes, Table caseSensitiveWordToPhonemes,
                               std::unordered_map<std::string, std::string> customLexicon,
                               std::unordered_set<std::string> allowedPunctuation, bool british);

    // The sentence pipeline with G2PModel::phonemize as the fallback. Throws
    // KokoroAneError inputProcessingFailed for empty input or no phonemes, and
    // whatever the model throws.
    std::string phonemize(std::string_view text, G2PModel& model) const;
    // The same pipeline with any per-word fallback.
    std::string phonemize(std::string_view text, const WordFallback& fallback) const;

    // One word: nothing when no step gives a pronunciation.
    std::optional<std::string> phonemizeWord(const std::string& word, bool allowFallback,
                                             const WordFallback& fallback) const;

    static std::vector<std::string> splitTokens(std::string_view text);
    // Lower-cased letters, marks, decimal digits and apostrophes only.
    static std::string tokenizeWords(std::string_view word);
    std::optional<std::string> lookupLexicon(const std::string& word) const;
    static std::optional<std::string> lookupLexicon(const std::string& word, const Table& lowerTable,
                                                    const Table& caseSensitiveTable);
    // Letter names from the table, one character at a time, joined with spaces.
    static std::optional<std::string> spellLetterNames(std::string_view word, const Table& table);
    // "s", "z", "ɪz" (British) or "ᵻz" from the pronunciation's last character.
    static std::string possessiveSuffix(std::string_view phonemes, bool british);
    // American -> British symbols (non-prevocalic r, vowels).
    static std::string normalizePhonemeSymbols(std::string_view phonemes);

    bool british() const noexcept { return british_; }

private:
    std::optional<std::string> phonemizeWordBounded(const std::string& word, bool allowFallback,
                                                    const WordFallback& fallback, int depth) const;
    const std::string* customEntry(const std::string& word) const;

    Table wordToPhonemes_;
    Table caseSensitiveWordToPhonemes_;
    std::unordered_map<std::string, std::string> customLexicon_;
    std::unordered_set<std::string> allowedPunctuation_;
    bool british_;
};

}  // namespace ombrisonic
