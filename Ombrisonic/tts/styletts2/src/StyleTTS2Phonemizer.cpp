/*
 * Converts English text into a phoneme string and, through encode(), into token ids. Text is
 * trimmed, normalised and split into words and punctuation, and each token then goes through a
 * chain of sources: letter-name overrides, the lexicons, acronym spelling and finally the G2P
 * fallback. A token that no source resolves is passed on as written, and the call fails only if
 * nothing in the whole text was resolved. The lexicons are held as shared read-only maps, so large
 * tables need not be duplicated.
 */
#include "ombrisonic/tts/styletts2/StyleTTS2Phonemizer.h"

#include "StyleTTS2Unicode.h"
#include "ombrisonic/g2p/G2PModel.h"
#include "ombrisonic/g2p/english/KokoroAneEnglishPhonemizer.h"
#include "ombrisonic/tts/frontend/EnglishTextNormalizer.h"
#include "ombrisonic/tts/frontend/Graphemes.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Error.h"
#include "ombrisonic/tts/styletts2/StyleTTS2TextCleaner.h"

#include <unordered_set>

namespace ombrisonic {

namespace {

// Adapts a model to the plain function type used for the fallback. A null model answers nullopt
// for each word, which phonemize() treats as a miss.
StyleTTS2Phonemizer::WordG2P modelG2P(std::shared_ptr<G2PModel> model) {
    return [model = std::move(model)](const std::string& word) -> std::optional<std::vector<std::string>> {
        if (!model) return std::nullopt;
        return model->phonemize(word);
    };
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += separator;
        out += pieces[i];
    }
    return out;
}

// True when each character of the token belongs to the cleaner's punctuation set, which is built
// once on first use. The empty check is needed because the loop alone would accept an empty token.
bool isPunctuationToken(const std::string& token) {
    static const std::unordered_set<std::string> set = [] {
        const auto clusters = graphemeClusters(StyleTTS2TextCleaner::punctuation());
        return std::unordered_set<std::string>(clusters.begin(), clusters.end());
    }();
    const auto clusters = graphemeClusters(token);
    if (clusters.empty()) return false;
    for (const auto& cluster : clusters) {
        if (!set.contains(cluster)) return false;
    }
    return true;
}

// Counts grapheme clusters rather than bytes, so the excerpt in the error message never ends
// inside a multi-byte character.
std::string firstCharacters(std::string_view text, std::size_t count) {
    std::string out;
    std::size_t taken = 0;
    for (const auto& cluster : graphemeClusters(text)) {
        if (taken++ == count) break;
        out += cluster;
    }
    return out;
}

}  // namespace

StyleTTS2Phonemizer::StyleTTS2Phonemizer(PhonemeMap wordToPhonemes, PhonemeMap caseSensitiveWordToPhonemes)
    : StyleTTS2Phonemizer(std::move(wordToPhonemes), std::move(caseSensitiveWordToPhonemes), G2PModel::shared()) {}

StyleTTS2Phonemizer::StyleTTS2Phonemizer(PhonemeMap wordToPhonemes, PhonemeMap caseSensitiveWordToPhonemes,
                                         std::shared_ptr<G2PModel> g2p)
    : StyleTTS2Phonemizer(std::move(wordToPhonemes), std::move(caseSensitiveWordToPhonemes), modelG2P(std::move(g2p))) {}

StyleTTS2Phonemizer::StyleTTS2Phonemizer(PhonemeMap wordToPhonemes, PhonemeMap caseSensitiveWordToPhonemes,
                                         WordG2P g2p)
    : wordToPhonemes_(std::make_shared<const PhonemeMap>(std::move(wordToPhonemes))),
      caseSensitiveWordToPhonemes_(std::make_shared<const PhonemeMap>(std::move(caseSensitiveWordToPhonemes))),
      g2p_(std::move(g2p)) {}

// Null maps are replaced by empty ones, because the lookups dereference both pointers without
// testing them.
StyleTTS2Phonemizer::StyleTTS2Phonemizer(std::shared_ptr<const PhonemeMap> wordToPhonemes,
                                         std::shared_ptr<const PhonemeMap> caseSensitiveWordToPhonemes,
                                         std::shared_ptr<G2PModel> g2p)
    : wordToPhonemes_(wordToPhonemes ? std::move(wordToPhonemes) : std::make_shared<const PhonemeMap>()),
      caseSensitiveWordToPhonemes_(caseSensitiveWordToPhonemes ? std::move(caseSensitiveWordToPhonemes)
                                                               : std::make_shared<const PhonemeMap>()),
      g2p_(modelG2P(std::move(g2p))) {}

// Lexicon and G2P output write these diphthongs as single capital letters, and the table gives
// their two-symbol IPA form.
const std::unordered_map<std::string, std::string>& StyleTTS2Phonemizer::diphthongExpansions() {
    static const std::unordered_map<std::string, std::string> table{
        {"A", "e\u026A"}, {"O", "o\u028A"}, {"I", "a\u026A"}, {"Y", "\u0254\u026A"}, {"W", "a\u028A"}};
    return table;
}

// Replaces shorthand letters and copies everything else: "sA" becomes "seɪ". Apply it to phonemes
// only, as ordinary capitals in raw text would be rewritten too.
std::string StyleTTS2Phonemizer::expandDiphthongs(std::string_view phonemes) {
    const auto& table = diphthongExpansions();
    std::string out;
    out.reserve(phonemes.size());
    for (const auto& cluster : graphemeClusters(phonemes)) {
        const auto it = table.find(cluster);
        out += it == table.end() ? cluster : it->second;
    }
    return out;
}

// Splits on whitespace and emits each other symbol as its own token, while apostrophes and hyphens
// stay inside words. "don't stop, now" gives "don't", "stop", "," and "now".
std::vector<std::string> StyleTTS2Phonemizer::tokenize(std::string_view text) {
    std::vector<std::string> tokens;
    std::string word;
    const auto flush = [&] {
        if (!word.empty()) tokens.push_back(std::move(word));
        word.clear();
    };
    for (const auto& cluster : graphemeClusters(text)) {
        if (styletts2::startsWithWhitespace(cluster)) {
            flush();
        } else if (styletts2::startsWithLetterOrNumber(cluster) || cluster == "'" || cluster == "-") {
            word += cluster;
        } else {
            flush();
            tokens.push_back(cluster);
        }
    }
    flush();
    return tokens;
}

// Tries the exact spelling first so that case-dependent entries win, then the key from
// tokenizeWords() in the case-sensitive map, and last that key in the general map. The entry
// returned may be empty, so callers must check for that.
std::optional<std::vector<std::string>> StyleTTS2Phonemizer::lookupLexicon(const std::string& word) const {
    if (const auto it = caseSensitiveWordToPhonemes_->find(word); it != caseSensitiveWordToPhonemes_->end()) {
        return it->second;
    }
    const auto key = KokoroAneEnglishPhonemizer::tokenizeWords(word);
    if (key.empty()) return std::nullopt;
    if (const auto it = caseSensitiveWordToPhonemes_->find(key); it != caseSensitiveWordToPhonemes_->end()) {
        return it->second;
    }
    if (const auto it = wordToPhonemes_->find(key); it != wordToPhonemes_->end()) return it->second;
    return std::nullopt;
}

// Spells a word from the case-sensitive entries of its single characters, so "TV" joins the
// entries for "T" and "V" with a space. It is all or nothing: one character without an entry gives
// nullopt rather than a partial spelling.
std::optional<std::string> StyleTTS2Phonemizer::spellLetters(std::string_view word) const {
    const auto clusters = graphemeClusters(word);
    if (clusters.empty()) return std::nullopt;
    std::vector<std::string> letters;
    for (const auto& cluster : clusters) {
        const auto it = caseSensitiveWordToPhonemes_->find(cluster);
        if (it == caseSensitiveWordToPhonemes_->end() || it->second.empty()) return std::nullopt;
        letters.push_back(expandDiphthongs(joined(it->second, "")));
    }
    return joined(letters, " ");
}

std::string StyleTTS2Phonemizer::phonemize(std::string_view text) const {
    const auto trimmed = styletts2::trimWhitespaceAndNewlines(text);
    // Blank input yields an empty string, not the error thrown below for text that cannot be
    // resolved.
    if (trimmed.empty()) return {};
    const auto tokens = tokenize(EnglishTextNormalizer::normalize(trimmed));

    std::vector<std::string> items;
    int lexiconHits = 0;
    int g2pHits = 0;
    bool resolved = false;
    for (const auto& token : tokens) {
        if (token.empty()) continue;
        if (isPunctuationToken(token)) {
            items.push_back(token);
            // Punctuation counts as resolved, so text made of punctuation alone does not throw.
            resolved = true;
            continue;
        }
        // Must come before the lexicon lookup, which could otherwise return a word pronunciation
        // for a token meant to be read letter by letter.
        if (EnglishTextNormalizer::letterNameOverrides().contains(token)) {
            if (auto spelled = spellLetters(token)) {
                items.push_back(std::move(*spelled));
                ++lexiconHits;
                resolved = true;
                continue;
            }
            logger_.notice("Letter-name override '" + token +
                           "' unspellable (missing per-letter lexicon entries); falling back to the bundled "
                           "pronunciation");
        }
        // An entry without phonemes is treated as a miss, so the token can still reach the later
        // sources.
        if (const auto entry = lookupLexicon(token); entry && !entry->empty()) {
            items.push_back(expandDiphthongs(joined(*entry, "")));
            ++lexiconHits;
            resolved = true;
            continue;
        }
        // Tried after the lexicon, so an acronym with its own entry keeps that pronunciation and
        // is not spelled out.
        if (EnglishTextNormalizer::isUppercaseAcronym(token)) {
            if (auto spelled = spellLetters(token)) {
                items.push_back(std::move(*spelled));
                ++lexiconHits;
                resolved = true;
                continue;
            }
        }
        // A missing result and an exception end the same way: the raw token is kept and resolved
        // stays unchanged, so one bad word does not abort the sentence.
        try {
            const auto pieces = g2p_ ? g2p_(token) : std::nullopt;
            if (pieces && !pieces->empty()) {
                items.push_back(expandDiphthongs(joined(*pieces, "")));
                ++g2pHits;
                resolved = true;
            } else {
                logger_.notice("G2P returned nil for '" + token + "'; passing graphemes");
                items.push_back(token);
            }
        } catch (const std::exception& e) {
            logger_.warning("G2P failed for '" + token + "': " + e.what() + "; passing graphemes");
            items.push_back(token);
        }
    }
    if (!wordToPhonemes_->empty()) {
        logger_.debug("Phonemized " + std::to_string(tokens.size()) + " tokens \u2014 lexicon hits: " +
                      std::to_string(lexiconHits) + ", G2P fallback: " + std::to_string(g2pHits));
    }
    // Also reached when normalising and tokenising leave no tokens at all.
    if (!resolved) {
        throw StyleTTS2Error::phonemizationFailed("no words resolved by lexicon or G2P (input='" +
                                                  firstCharacters(text, 40) + "')");
    }
    return joined(items, " ");
}

// Errors from phonemize() pass straight through, and blank text reaches the cleaner as an empty
// string.
std::vector<std::int32_t> StyleTTS2Phonemizer::encode(std::string_view text) const {
    return StyleTTS2TextCleaner::encode(phonemize(text), true);
}

}  // namespace ombrisonic
