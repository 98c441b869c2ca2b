/*
 * Turns text into audio samples: text is split into sentences, each sentence becomes phonemes,
 * phonemes are cut into chunks within the model's length limit, and the chunks are synthesized one
 * by one and joined. Models and vocabulary live in the shared store and must be loaded through
 * initialize first, otherwise the calls that need them throw notInitialized. English voices go
 * through a lexicon-based phonemizer with model fallbacks, whereas other voices go straight to the
 * store's own word model. The mutex guards the cached phonemizers and the readiness flag, and it
 * is released during downloads and loading.
 */
#include "ombrisonic/tts/morvane/MorvaneManager.h"

#include "ombrisonic/g2p/G2PModel.h"
#include "ombrisonic/tts/frontend/EnglishTextNormalizer.h"
#include "ombrisonic/tts/frontend/Graphemes.h"
#include "ombrisonic/tts/frontend/TextBudgetSplitter.h"
#include "ombrisonic/tts/kokoro/KokoroAneG2PAssets.h"
#include "ombrisonic/tts/morvane/MorvaneModelStore.h"
#include "ombrisonic/tts/morvane/MorvaneSynthesis.h"
#include "platform/concurrency/CancellationError.h"

#include "MorvaneScalars.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace ombrisonic {

namespace {

namespace md = morvane_detail;

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty, because an empty one matches at every position.
std::string morvaneReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Callers pass the first scalar of a grapheme cluster, so a CR LF pair, which forms one cluster,
// counts as a single break through its CR.
bool morvaneIsLineBreak(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool morvaneIsWhitespace(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

// Spaces and tabs (no line breaks) at both ends.
std::string morvaneTrimBlanks(const std::string& text) {
    auto scalars = md::scalarsOf(text);
    // The space separator category includes the no-break space and other wide or narrow spaces,
    // but not the tab, which is a control character and needs its own test.
    const auto blank = [](char32_t c) { return c == 0x09 || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; };
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && blank(scalars[begin])) ++begin;
    while (end > begin && blank(scalars[end - 1])) --end;
    return md::utf8Of(std::u32string_view(scalars).substr(begin, end - begin));
}

}  // namespace

MorvaneManager::MorvaneManager(MorvaneVersion version, MorvaneVariant variant,
                               std::optional<std::filesystem::path> directory, platform::ml::ComputeUnits computeUnits)
    : version_(version),
      store_(std::make_shared<MorvaneModelStore>(version, variant, directory, computeUnits)),
      englishG2P_(G2PModel::shared(directory)) {}

MorvaneManager::~MorvaneManager() = default;

std::vector<MorvaneVoice> MorvaneManager::voices() const { return MorvaneVersions::voices(version_); }

void MorvaneManager::validateVoice(MorvaneVoice voice) const {
    const auto carried = voices();
    if (std::find(carried.begin(), carried.end(), voice) == carried.end()) {
        throw MorvaneError::unsupportedVoice(MorvaneVoices::rawValue(voice), MorvaneVersions::rawValue(version_));
    }
}

// Without a list, all voices of this version are prepared. An empty list validates nothing and
// skips the English part, but still loads the models.
void MorvaneManager::initialize(const std::optional<std::vector<MorvaneVoice>>& requested) {
    const auto set = requested ? *requested : voices();
    // All voices are checked before anything is loaded, so an unsupported one fails without the
    // cost of a load.
    for (const auto voice : set) validateVoice(voice);
    store_->loadIfNeeded();
    if (version_ == MorvaneVersion::v13) store_->loadG2PIfNeeded();
    if (std::any_of(set.begin(), set.end(), [](MorvaneVoice v) { return MorvaneVoices::isEnglish(v); })) {
        prepareEnglishFrontend();
    }
}

// Reports on the synthesis models alone; the English frontend may still have to be prepared on the
// first English request.
bool MorvaneManager::isAvailable() const { return store_->loadedModels().has_value(); }

void MorvaneManager::prepareEnglishFrontend() {
    {
        std::lock_guard lock(mutex_);
        // The lock is dropped before the slow work below, so two threads arriving together may
        // both do it; the flag merely spares later calls.
        if (englishFrontendReady_) return;
    }
    // The assets must be on disk before loadModels runs. Only the American lexicon is fetched
    // here; the British one is requested when a British phonemizer is first built.
    KokoroAneResourceDownloader::ensureG2PAssets(store_->directory());
    englishG2P_->loadModels();
    KokoroAneResourceDownloader::ensureEnglishLexicon(store_->directory(), false);
    std::lock_guard lock(mutex_);
    // Set last, so an exception in any step above leaves the flag false and the next call tries
    // again.
    englishFrontendReady_ = true;
}

// Returns the cached phonemizer for the dialect or builds one. Versions built without a lexicon
// are returned but not cached, so a later call tries again to get the full one.
std::shared_ptr<const KokoroAneEnglishPhonemizer> MorvaneManager::englishPhonemizer(bool british) {
    const std::string dialect = british ? "British" : "American";
    {
        std::lock_guard lock(mutex_);
        if (const auto& cached = british ? britishPhonemizer_ : americanPhonemizer_) return cached;
    }
    const auto vocab = store_->loadedVocabulary();
    if (!vocab) {
        logger_.warning(dialect + " English lexicon unavailable (" + MorvaneError::notInitialized().what() +
                        "); using BART G2P only");
        return std::make_shared<const KokoroAneEnglishPhonemizer>(KokoroAneEnglishPhonemizer::Table{},
                                                                  KokoroAneEnglishPhonemizer::Table{},
                                                                  std::unordered_map<std::string, std::string>{},
                                                                  std::unordered_set<std::string>{}, british);
    }
    std::unordered_set<std::string> symbols;
    std::unordered_set<std::string> punctuation;
    for (const auto& [symbol, id] : vocab->map) {
        symbols.insert(symbol);
        const auto scalars = md::scalarsOf(symbol);
        const bool letterNumberOrSpace = !scalars.empty() && (u_isalpha(static_cast<UChar32>(scalars.front())) ||
                                                              u_getIntPropertyValue(static_cast<UChar32>(scalars.front()),
                                                                                    UCHAR_NUMERIC_TYPE) != U_NT_NONE ||
                                                              morvaneIsWhitespace(scalars.front()));
        // A symbol counts as punctuation when its first scalar is neither a letter, a number nor
        // whitespace: "," is added, "a" is not. An empty symbol has no first scalar and is added
        // as well.
        if (!letterNumberOrSpace) punctuation.insert(symbol);
    }
    // Unlike the result for a missing vocabulary, this one still knows the punctuation, because
    // the symbols have been sorted by now.
    const auto lexiconLess = [&] {
        return std::make_shared<const KokoroAneEnglishPhonemizer>(
            KokoroAneEnglishPhonemizer::Table{}, KokoroAneEnglishPhonemizer::Table{},
            std::unordered_map<std::string, std::string>{}, punctuation, british);
    };
    // The downloader answers with the lexicon file; the cache reads its folder.
    const auto file = KokoroAneResourceDownloader::ensureEnglishLexicon(store_->directory(), british);
    if (!file) return lexiconLess();
    auto& cache = british ? britishLexiconCache_ : americanLexiconCache_;
    try {
        cache.ensureLoaded(file->parent_path(), symbols, LexiconAssetCache::englishFileName(british));
    } catch (const std::exception& e) {
        logger_.warning(dialect + " English lexicon unavailable (" + e.what() + "); using BART G2P only");
        return lexiconLess();
    }
    const auto lexicons = cache.lexicons();
    auto phonemizer = std::make_shared<const KokoroAneEnglishPhonemizer>(
        *lexicons.word, *lexicons.caseSensitive, std::unordered_map<std::string, std::string>{}, punctuation, british);
    // Two threads may each have built a phonemizer by now; the later one replaces the earlier in
    // the cache, and shared ownership keeps the earlier one alive for its user.
    std::lock_guard lock(mutex_);
    (british ? britishPhonemizer_ : americanPhonemizer_) = phonemizer;
    return phonemizer;
}

// The word model is asked first when there is one, and the English model answers whatever it
// leaves open. The returned function holds shared ownership of both, so it stays usable after the
// store lets go of them.
KokoroAneEnglishPhonemizer::WordFallback MorvaneManager::wordFallback(std::shared_ptr<const MorvaneG2P> g2p,
                                                                      bool british,
                                                                      std::shared_ptr<G2PModel> englishG2P) {
    return [g2p = std::move(g2p), british,
            englishG2P = std::move(englishG2P)](const std::string& word) -> std::optional<std::vector<std::string>> {
        if (g2p) {
            if (auto answer = g2p->phonemizeEnglishWord(word, british)) return std::vector<std::string>{*answer};
        }
        auto pieces = englishG2P->phonemize(word);
        // American pieces are passed on as they are, and a missing answer stays missing. British
        // pieces are joined and normalized as one string, so the result has a single element.
        if (!pieces || !british) return pieces;
        std::string joined;
        for (const auto& piece : *pieces) joined += piece;
        return std::vector<std::string>{KokoroAneEnglishPhonemizer::normalizePhonemeSymbols(joined)};
    };
}

// Throws notInitialized unless the vocabulary is loaded and, for v13, the word model too. The
// English frontend is different: it is prepared here on demand.
std::string MorvaneManager::phonemes(std::string_view text, MorvaneVoice voice) {
    validateVoice(voice);
    if (!store_->loadedVocabulary()) throw MorvaneError::notInitialized();
    std::shared_ptr<const MorvaneG2P> g2p;
    if (version_ == MorvaneVersion::v13) {
        g2p = store_->g2p();
        if (!g2p) throw MorvaneError::notInitialized();
    }
    // The pointer is filled only for v13, so this line relies on non-English voices being offered
    // by that version alone.
    if (!MorvaneVoices::isEnglish(voice)) return g2p->phonemize(text, MorvaneVoices::language(voice));
    prepareEnglishFrontend();
    const bool british = MorvaneVoices::isBritish(voice);
    const auto phonemizer = englishPhonemizer(british);
    const auto normalized = EnglishTextNormalizer::normalize(text);
    auto result = phonemizer->phonemize(normalized, wordFallback(g2p, british, englishG2P_));
    // Both replacements run on the finished string, so they reach phonemes from the lexicon as
    // well as from the fallback.
    result = morvaneReplaceAll(std::move(result), "\u027E", "T");
    return morvaneReplaceAll(std::move(result), "\u0294", "t");
}

std::vector<float> MorvaneManager::synthesize(std::string_view text, MorvaneVoice voice, float speed,
                                              std::uint64_t noiseSeed, std::stop_token stop) {
    validateVoice(voice);
    std::vector<std::string> chunks;
    // Splitting into sentences comes before phonemization, so a chunk never spans two sentences,
    // however short they are.
    for (const auto& sentence : splitSentences(text)) {
        for (auto& chunk : chunkPhonemes(phonemes(sentence, voice))) chunks.push_back(std::move(chunk));
    }
    return synthesizeChunks(chunks, voice, noiseSeed, speed, stop);
}

std::vector<float> MorvaneManager::synthesizePhonemes(std::string_view phonemeText, MorvaneVoice voice, float speed,
                                                      std::uint64_t noiseSeed, std::stop_token stop) {
    validateVoice(voice);
    return synthesizeChunks(chunkPhonemes(phonemeText), voice, noiseSeed, speed, stop);
}

// Noise seed comes before speed here, the reverse of the public methods. Both are numbers and
// convert silently, so a swapped pair would compile.
std::vector<float> MorvaneManager::synthesizeChunks(const std::vector<std::string>& chunks, MorvaneVoice voice,
                                                    std::uint64_t noiseSeed, float speed, std::stop_token stop) {
    const auto models = store_->loadedModels();
    if (!models) throw MorvaneError::notInitialized();
    const auto vocab = store_->loadedVocabulary();
    if (!vocab) throw MorvaneError::notInitialized();
    // Version v10 is run without a voice input, although the voice has still been validated by the
    // callers.
    const std::optional<MorvaneVoice> voiceInput =
        version_ == MorvaneVersion::v10 ? std::nullopt : std::optional<MorvaneVoice>(voice);
    // Chunks are joined once at the end: growing one vector chunk by chunk
    // copies and faults in fresh pages at every doubling.
    std::vector<std::vector<float>> pieces;
    std::size_t total = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        // Cancellation is noticed between chunks; a chunk that has started runs to its end.
        platform::checkCancellation(stop);
        const auto ids = vocab->encode(chunks[i]);
        if (ids.size() < 3) continue;
        // The seed follows the chunk's position, not the number of pieces made. With seed 7 and
        // the first chunk skipped, the second still uses 8, so skipping does not shift the noise
        // of later chunks.
        pieces.push_back(synthesizeMorvaneChunk(ids, voiceInput, noiseSeed + static_cast<std::uint64_t>(i),
                                                *models->text, *models->acoustic, speed));
        total += pieces.back().size();
    }
    // Reached with an empty chunk list as well as when each chunk was too short or produced no
    // samples.
    if (total == 0) throw MorvaneError::inputProcessingFailed("no speakable phonemes in input");
    // A single piece is moved out whole, which avoids copying its samples.
    if (pieces.size() == 1) return std::move(pieces.front());
    std::vector<float> samples;
    samples.reserve(total);
    for (const auto& piece : pieces) samples.insert(samples.end(), piece.begin(), piece.end());
    return samples;
}

// Unloads the store and drops both phonemizers, so the next English request builds them anew. The
// readiness flag stays set and the English fallback model is kept, so that preparation is not
// repeated.
void MorvaneManager::cleanup() {
    store_->unload();
    std::lock_guard lock(mutex_);
    americanPhonemizer_.reset();
    britishPhonemizer_.reset();
}

std::vector<std::string> MorvaneManager::splitSentences(std::string_view text) {
    static const std::vector<std::string> terminators{".", "!", "?", "\u2026", "\u0964", "\u0965"};
    const auto isTerminator = [](const std::optional<std::string>& c) {
        return c && std::find(terminators.begin(), terminators.end(), *c) != terminators.end();
    };
    const auto isDanda = [](const std::optional<std::string>& c) { return c && (*c == "\u0964" || *c == "\u0965"); };
    std::vector<std::string> pieces;
    std::string current;
    std::optional<std::string> previous;
    bool skipping = false;
    const auto endPiece = [&] {
        auto trimmed = morvaneTrimBlanks(current);
        if (!trimmed.empty()) pieces.push_back(std::move(trimmed));
        current.clear();
        previous.reset();
        // Whitespace after a finished piece is swallowed, including further line breaks, so blank
        // lines produce no pieces.
        skipping = true;
    };
    for (const auto& cluster : graphemeClusters(text)) {
        const auto scalars = md::scalarsOf(cluster);
        const char32_t first = scalars.empty() ? 0 : scalars.front();
        const bool whitespace = morvaneIsWhitespace(first);
        if (skipping && whitespace) continue;
        skipping = false;
        if (morvaneIsLineBreak(first)) {
            endPiece();
            continue;
        }
        if (whitespace && isTerminator(previous)) {
            endPiece();
            continue;
        }
        if (!whitespace && isDanda(previous)) {
            endPiece();
            // The current cluster already belongs to the next piece, so skipping must end here.
            // Otherwise, in a danda followed by "A B", the space after "A" would be dropped and
            // the piece would read "AB".
            skipping = false;
        }
        current += cluster;
        previous = cluster;
    }
    // Text without a closing terminator still has to be flushed; if nothing but blanks is left, no
    // piece is added.
    endPiece();
    return pieces;
}

std::vector<std::string> MorvaneManager::chunkPhonemes(std::string_view phonemeText) {
    std::vector<std::string> characters;
    // The length budget is counted in scalars, not bytes or grapheme clusters, so a combining mark
    // uses up one unit of its own.
    for (const char32_t c : md::scalarsOf(phonemeText)) characters.push_back(md::utf8Of(c));
    std::vector<std::string> chunks;
    for (const auto& range : splitCharactersWithinBudget(characters, MorvaneConstants::maxPhonemeLength,
                                                         chunkBreakCharacters())) {
        std::string chunk;
        // Ranges are half-open: the character at range.end is not part of this chunk.
        for (std::size_t i = range.start; i < range.end; ++i) chunk += characters[i];
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

}  // namespace ombrisonic
