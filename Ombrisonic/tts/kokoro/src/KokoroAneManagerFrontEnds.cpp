/*
 * Turns input text into phonemes for each language variant. phonemizeText picks the chain: the
 * text is first rewritten into speakable words, then a language-specific G2P reads it; Mandarin
 * may also yield pause overrides, and Mandarin or Japanese input can pass through as ready
 * phonemes. English goes through a phonemizer that ensureEnglishPhonemizer builds on first use and
 * caches, with a BART model as fallback for words. The grammar, custom lexicon, cached phonemizer
 * and its generation are shared state read under mutex_, while downloads and model loading run
 * without that lock.
 */
#include "ombrisonic/g2p/G2PModel.h"
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/g2p/french/FrenchG2P.h"
#include "ombrisonic/g2p/japanese/JapaneseCutlet.h"
#include "ombrisonic/g2p/japanese/JapaneseG2P.h"
#include "ombrisonic/g2p/japanese/JapaneseSpokenForms.h"
#include "ombrisonic/g2p/mandarin/MandarinG2P.h"
#include "ombrisonic/g2p/mandarin/MandarinNumberNormalizer.h"
#include "ombrisonic/g2p/mandarin/MandarinSpokenForms.h"
#include "ombrisonic/g2p/spanish/SpanishG2P.h"
#include "ombrisonic/tts/frontend/ElectronicAddressWords.h"
#include "ombrisonic/tts/frontend/EnglishTextNormalizer.h"
#include "ombrisonic/tts/frontend/Graphemes.h"
#include "ombrisonic/tts/frontend/GrammarSymbolWords.h"
#include "ombrisonic/tts/frontend/SpokenSigns.h"
#include "ombrisonic/tts/kokoro/KokoroAneG2PAssets.h"
#include "ombrisonic/tts/kokoro/KokoroAneManager.h"

#include "KokoroText.h"

namespace ombrisonic {

namespace {

// Tells whether a scalar may occur in text that is already phonemes. ASCII digits and control
// characters, line breaks included, fall outside the ranges: "abc" passes, "a1" does not.
bool isPhonemeSafeScalar(char32_t c) {
    return (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x7E) || c == 0xAB || c == 0xBB ||
           (c >= 0xC0 && c <= 0x3FF) || (c >= 0x1D00 && c <= 0x1DBF) || (c >= 0x2010 && c <= 0x2027) ||
           c == 0x2039 || c == 0x203A;
}

// The flap the models never learned is spoken as "T".
std::string replacingFlap(std::string phonemes) {
    static const std::string flap = "\u027E";
    // The flap takes two bytes in UTF-8 and the "T" one, so at + 1 is the first byte after the
    // replacement. Two flaps in a row are therefore both found.
    for (auto at = phonemes.find(flap); at != std::string::npos; at = phonemes.find(flap, at + 1)) {
        phonemes.replace(at, flap.size(), "T");
    }
    return phonemes;
}

bool isFullWidthDigit(char32_t c) { return c >= U'\uFF10' && c <= U'\uFF19'; }

// Chinese text often writes numbers in full-width forms (３个, １０：３０, ５０％), which the
// number reader leaves alone: the digits, and a point, colon or percent sign that belongs
// to them, become ASCII first.
std::string foldingFullWidthNumbers(std::string_view text) {
    const auto all = kokoro_text::scalars(text);
    std::string out;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const char32_t c = all[i].value;
        // Neighbours are tested in the untouched input, so a digit already written to out as ASCII
        // still counts as full-width here.
        const bool afterDigit = i > 0 && isFullWidthDigit(all[i - 1].value);
        const bool beforeDigit = i + 1 < all.size() && isFullWidthDigit(all[i + 1].value);
        if (isFullWidthDigit(c)) {
            // Both digit ranges are contiguous: U+FF13 lies 3 above U+FF10 and becomes '0' + 3, or
            // '3'.
            out += static_cast<char>('0' + (c - U'\uFF10'));
        } else if (c == U'\uFF05' && afterDigit) {
            // A percent sign needs a full-width digit only before it; after any other character it
            // stays as it is.
            out += '%';
        } else if ((c == U'\uFF0E' || c == U'\uFF1A') && afterDigit && beforeDigit) {
            // A point or colon needs full-width digits on both sides, so １０：３０ becomes 10:30 while
            // a colon that introduces a phrase keeps its form.
            out += c == U'\uFF0E' ? '.' : ':';
        } else {
            out += all[i].utf8;
        }
    }
    return out;
}

}  // namespace

// Empty text yields false, so callers that treat it differently must test for it themselves.
bool KokoroAneManager::containsNonPhonemeScalars(std::string_view text) {
    for (const auto& scalar : kokoro_text::scalars(text)) {
        if (!isPhonemeSafeScalar(scalar.value)) return true;
    }
    return false;
}

// Passes the phonemes through unchanged if they hold at least one letter, and throws otherwise, so
// that punctuation or blanks alone do not count as speech. The text argument serves only the error
// message.
std::string KokoroAneManager::requireLetter(std::string phonemes, std::string_view text) {
    for (const auto& character : graphemeClusters(phonemes)) {
        if (kokoro_text::isLetter(character)) return phonemes;
    }
    throw KokoroAneError::inputProcessingFailed("G2P produced no phonemes for '" + std::string(text) + "'.");
}

std::string KokoroAneManager::normalized(std::string_view text, RuvoTextNormalizer::Language language) const {
    GrammarCall grammar;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called after it is released, so a slow grammar does not block
        // other users of mutex_.
        grammar = grammar_;
    }
    // An unset grammar is replaced by one that answers nullopt to every request, which gives
    // normalize something it can call.
    if (!grammar) grammar = [](std::string_view, std::string_view) { return std::optional<std::string>(); };
    return GrammarSymbolWords::normalize(text, language, grammar);
}

// The first member of the result is the normalized text; nullopt there means the input was taken
// as phonemes already. The last member holds pause overrides, which only the Mandarin G2P branch
// fills in.
KokoroAneManager::Phonemized KokoroAneManager::phonemizeText(std::string_view text) {
    switch (variant_.value()) {
    case KokoroAneVariant::Case::english: {
        GrammarCall grammar;
        {
            std::lock_guard lock(mutex_);
            grammar = grammar_;
        }
        auto normalizedText = EnglishTextNormalizer::normalize(text, grammar);
        auto phonemes = phonemizeEnglish(normalizedText);
        return {std::move(normalizedText), std::move(phonemes), std::nullopt};
    }
    case KokoroAneVariant::Case::mandarin: {
        store_->loadIfNeeded();
        // Not the "zh" grammar: it writes numbers in pinyin, which the G2P spells as letters.
        // The G2P's own number reader gives Han numerals it reads in Mandarin.
        // Addresses first, their digits one by one: the G2P reads no Latin letters;
        // then telephone numbers, temperatures and units, before digits become counts.
        // The signs left (ratios, sums, percentages, currencies, versions, fractions,
        // handles) in Mandarin words last, their digits still for the number reader.
        auto normalizedText = MandarinNumberNormalizer::normalize(SpokenSigns::speak(
            MandarinSpokenForms::rewrite(foldingFullWidthNumbers(
                ElectronicAddressWords::speak(text, ElectronicAddressWords::Reading::mandarin))),
            RuvoTextNormalizer::Language::mandarin));
        // Tested after the rewriting, so numbers and signs that have become Chinese words count as
        // Hanzi. What holds none is passed on as phonemes, in its rewritten form.
        if (!MandarinG2P::looksLikeHanzi(normalizedText)) return {std::nullopt, std::move(normalizedText), std::nullopt};
        const auto pipeline = store_->mandarinG2PPipeline();
        auto [phonemes, overrides] = pipeline->phonemizeWithPunctuation(normalizedText);
        return {std::move(normalizedText), std::move(phonemes), std::move(overrides)};
    }
    case KokoroAneVariant::Case::japanese: {
        // Input made only of phoneme-safe scalars skips the G2P. Empty text has no unsafe scalar
        // either, hence the separate test that sends it down the normal path.
        if (!text.empty() && !containsNonPhonemeScalars(text)) return {std::nullopt, std::string(text), std::nullopt};
        // Not the "ja" grammar: it writes numbers in romaji. The G2P reads digits, dates,
        // times and counters in kana itself.
        // Addresses in katakana: the G2P would hand Latin letters on as they are;
        // then telephone numbers, temperatures and units, before digits become counts.
        // Then the signs left in Japanese words, their digits still for the G2P.
        auto normalizedText = SpokenSigns::speak(
            JapaneseSpokenForms::rewrite(ElectronicAddressWords::speak(JapaneseCutlet::normalizeText(text),
                                                                       ElectronicAddressWords::Reading::japanese)),
            RuvoTextNormalizer::Language::japanese);
        const auto g2p = store_->ensureJapaneseG2P();
        auto phonemes = g2p->phonemize(normalizedText);
        return {std::move(normalizedText), std::move(phonemes), std::nullopt};
    }
    case KokoroAneVariant::Case::spanish: {
        auto normalizedText = normalized(text, RuvoTextNormalizer::Language::spanish);
        const auto lexicon = store_->spanishLexicon();
        auto phonemes = SpanishG2P::phonemizeText(normalizedText, lexicon.lower, lexicon.caseSensitive);
        // The error of requireLetter quotes the caller's own text rather than the normalized one,
        // which the caller never wrote.
        return {std::move(normalizedText), requireLetter(std::move(phonemes), text), std::nullopt};
    }
    case KokoroAneVariant::Case::french: {
        auto normalizedText = normalized(text, RuvoTextNormalizer::Language::french);
        const auto g2p = store_->ensureFrenchG2P();
        auto phonemes = g2p->phonemize(normalizedText);
        return {std::move(normalizedText), requireLetter(std::move(phonemes), text), std::nullopt};
    }
    }
    // Reached only when the variant matches none of the cases above, as each of them returns or
    // throws.
    throw KokoroAneError::inputProcessingFailed("unknown variant");
}

std::string KokoroAneManager::phonemes(std::string_view text) { return phonemizeText(text).phonemes; }

std::string KokoroAneManager::phonemizeEnglish(std::string_view normalizedText) {
    const auto phonemizer = ensureEnglishPhonemizer();
    // The flap is replaced in the finished string, so it makes no difference whether a word came
    // from a lexicon or from the fallback.
    return replacingFlap(phonemizer->phonemize(normalizedText, [this](const std::string& word) {
        return bartG2PFallback(word);
    }));
}

std::string KokoroAneManager::englishPhonemes(std::string_view text) {
    // Must come first: it loads the models that bartG2PFallback uses when the phonemizer hands it
    // a word.
    prepareEnglishFrontend();
    GrammarCall grammar;
    {
        std::lock_guard lock(mutex_);
        grammar = grammar_;
    }
    return phonemizeEnglish(EnglishTextNormalizer::normalize(text, grammar));
}

std::optional<std::vector<std::string>> KokoroAneManager::bartG2PFallback(const std::string& word) {
    return englishG2P_->phonemize(word);
}

// Fetches and loads what English needs, once. Threads that arrive together may both pass the first
// check and do the work twice, as the lock is not held during the downloads.
void KokoroAneManager::prepareEnglishFrontend() {
    {
        std::lock_guard lock(mutex_);
        if (englishFrontendReady_) return;
    }
    KokoroAneResourceDownloader::ensureG2PAssets(store_->directory());
    englishG2P_->loadModels();
    KokoroAneResourceDownloader::ensureEnglishLexicon(store_->directory(), false);  // logs its own failure
    std::lock_guard lock(mutex_);
    // Set last, so a throw in an earlier step leaves it false and the next call tries again.
    englishFrontendReady_ = true;
}

// Builds a phonemizer with two empty lexicon tables; the custom lexicon still applies. The result
// is not stored in englishPhonemizer_, so the next request tries the real lexicon again.
std::shared_ptr<const KokoroAneEnglishPhonemizer> KokoroAneManager::lexiconlessEnglishPhonemizer(
    const std::exception& error, std::unordered_set<std::string> allowedPunctuation) {
    logger_.warning(std::string("English lexicon unavailable (") + error.what() + "); using BART G2P only");
    std::lock_guard lock(mutex_);
    return std::make_shared<const KokoroAneEnglishPhonemizer>(KokoroAneEnglishPhonemizer::Table{},
                                                              KokoroAneEnglishPhonemizer::Table{},
                                                              englishCustomLexicon_, std::move(allowedPunctuation),
                                                              false);
}

// Returns the cached phonemizer or builds one in steps: vocabulary, lexicon file, parsed lexicons,
// custom lexicon. A failure in one of the first three steps yields a phonemizer without the main
// lexicon instead of an error, and only a full build is cached.
std::shared_ptr<const KokoroAneEnglishPhonemizer> KokoroAneManager::ensureEnglishPhonemizer() {
    {
        std::lock_guard lock(mutex_);
        if (englishPhonemizer_) return englishPhonemizer_;
    }
    KokoroAneVocab vocab;
    try {
        store_->loadIfNeeded();
        vocab = store_->vocabulary();
    } catch (const std::exception& e) {
        // Without a vocabulary there is nothing to derive the punctuation from, so the set is
        // empty here; the later failure below can pass the real one.
        return lexiconlessEnglishPhonemizer(e, {});
    }
    std::unordered_set<std::string> allowedPunctuation;
    std::unordered_set<std::string> allowedTokens;
    for (const auto& [symbol, id] : vocab.map) {
        allowedTokens.insert(symbol);
        // Whatever vocabulary symbol is not a letter, number or whitespace counts as punctuation,
        // so the set follows the loaded model rather than a fixed list.
        if (!kokoro_text::isLetter(symbol) && !kokoro_text::isNumber(symbol) && !kokoro_text::isWhitespace(symbol)) {
            allowedPunctuation.insert(symbol);
        }
    }
    const auto file = KokoroAneResourceDownloader::ensureEnglishLexicon(store_->directory(), false);
    // No warning here, because ensureEnglishLexicon has already logged why the file is missing.
    if (!file) {
        std::lock_guard lock(mutex_);
        return std::make_shared<const KokoroAneEnglishPhonemizer>(KokoroAneEnglishPhonemizer::Table{},
                                                                  KokoroAneEnglishPhonemizer::Table{},
                                                                  englishCustomLexicon_,
                                                                  std::move(allowedPunctuation), false);
    }
    try {
        englishLexiconCache_.ensureLoaded(file->parent_path(), allowedTokens, file->filename().string());
    } catch (const std::exception& e) {
        return lexiconlessEnglishPhonemizer(e, std::move(allowedPunctuation));
    }
    const auto lexicons = englishLexiconCache_.lexicons();
    std::unordered_map<std::string, std::string> customLexicon;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        customLexicon = englishCustomLexicon_;
        // Read under the same lock as the custom lexicon, so the number belongs to exactly the
        // copy taken here.
        generation = englishPhonemizerGeneration_;
    }
    // Built outside the lock: it copies the whole lexicon.
    auto phonemizer = std::make_shared<const KokoroAneEnglishPhonemizer>(
        *lexicons.word, *lexicons.caseSensitive, std::move(customLexicon), std::move(allowedPunctuation), false);
    std::lock_guard lock(mutex_);
    // A new custom lexicon or a cleanup meanwhile: use this one once, keep nothing stale.
    if (generation == englishPhonemizerGeneration_) englishPhonemizer_ = phonemizer;
    return phonemizer;
}

}  // namespace ombrisonic
