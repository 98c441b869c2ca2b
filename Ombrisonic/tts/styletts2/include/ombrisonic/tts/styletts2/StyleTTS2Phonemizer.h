#pragma once
// English text -> phoneme string for StyleTTS2 and Cobrant, word by word:
// letter-name overrides, the two lexicons, acronym spelling, then the neural
// G2P model. An immutable value; copy it freely and use it from any thread.
// Words run one after another, so one call never runs the G2P concurrently.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/frontend/LexiconDerivedCache.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ombrisonic {

class G2PModel;

class StyleTTS2Phonemizer {
public:
    // One written word -> phoneme pieces, or nothing; may throw (logged, the
    // word passes on as graphemes).
    using WordG2P = std::function<std::optional<std::vector<std::string>>(const std::string& word)>;

    // The G2P model is G2PModel::shared().
    StyleTTS2Phonemizer(PhonemeMap wordToPhonemes, PhonemeMap caseSensitiveWordToPhonemes);
    StyleTTS2Phonemizer(PhonemeMap wordToPhonemes, PhonemeMap caseSensitiveWordToPhonemes,
                        std::shared_ptr<G2PModel> g2p);
    StyleTTS2Phonemizer(PhonemeMap wordToPhonemes, PhonemeMap caseSensitiveWordToPhonemes, WordG2P g2p);
    // Shares loaded lexicons without copying them; null maps read as empty.
    StyleTTS2Phonemizer(std::shared_ptr<const PhonemeMap> wordToPhonemes,
                        std::shared_ptr<const PhonemeMap> caseSensitiveWordToPhonemes, std::shared_ptr<G2PModel> g2p);

    // Items separated by single spaces; "" for blank text. Throws
    // StyleTTS2Error::phonemizationFailed when no token resolved.
    std::string phonemize(std::string_view text) const;
    // StyleTTS2TextCleaner::encode of phonemize(text) with the pad id first.
    std::vector<std::int32_t> encode(std::string_view text) const;

    // Words (letters, numbers, "'" and "-"), and every other non-space character alone.
    static std::vector<std::string> tokenize(std::string_view text);
    // The word as written in the case-sensitive lexicon, then its key in both.
    std::optional<std::vector<std::string>> lookupLexicon(const std::string& word) const;
    // Letter pronunciations from the case-sensitive lexicon, joined with spaces.
    std::optional<std::string> spellLetters(std::string_view word) const;
    // A -> eɪ, O -> oʊ, I -> aɪ, Y -> ɔɪ, W -> aʊ.
    static std::string expandDiphthongs(std::string_view phonemes);
    static const std::unordered_map<std::string, std::string>& diphthongExpansions();

    std::size_t lexiconSize() const noexcept { return wordToPhonemes_->size(); }
    std::size_t caseSensitiveLexiconSize() const noexcept { return caseSensitiveWordToPhonemes_->size(); }

private:
    AppLogger logger_{"StyleTTS2Phonemizer"};
    std::shared_ptr<const PhonemeMap> wordToPhonemes_;
    std::shared_ptr<const PhonemeMap> caseSensitiveWordToPhonemes_;
    WordG2P g2p_;
};

}  // namespace ombrisonic
