/*
 * Turns text or IPA into audio by joining a phonemizer, a symbol table and a per-chunk
 * synthesizer. initialize() must come first: it publishes the store and synthesizer, then the
 * phonemizer. synthesize() converts text to phonemes and hands them to synthesizeIpa(), which
 * splits them, maps each chunk to blank-separated ids, runs the synthesizer and joins the results
 * with silence. Calls copy the shared pointers under the mutex and work on the copies, so
 * cleanup() can clear the fields meanwhile.
 */
#include "ombrisonic/tts/cobrant/CobrantManager.h"

#include "ombrisonic/g2p/G2PModel.h"
#include "ombrisonic/tts/cobrant/CobrantModelStore.h"
#include "ombrisonic/tts/cobrant/CobrantSynthesizer.h"
#include "ombrisonic/tts/frontend/ComputeUnitsName.h"
#include "ombrisonic/tts/frontend/Graphemes.h"
#include "ombrisonic/tts/frontend/TextBudgetSplitter.h"
#include "ombrisonic/tts/styletts2/StyleTTS2EnglishFrontEnd.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Phonemizer.h"
#include "ombrisonic/tts/styletts2/StyleTTS2TextCleaner.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace ombrisonic {
namespace fs = std::filesystem;

namespace {

// Decodes UTF-8 into scalars. U8_NEXT advances i itself and yields a negative value for an
// ill-formed sequence, which becomes U+FFFD here, so bad bytes never stop the loop.
std::u32string cobrantScalars(std::string_view text) {
    std::u32string out;
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

// Four bytes is the longest UTF-8 form of a scalar. One that cannot be encoded, such as a
// surrogate, gives an empty string.
std::string cobrantUtf8(char32_t scalar) {
    std::string out;
    std::uint8_t buffer[4];
    std::int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, 4, static_cast<UChar32>(scalar), error);
    if (!error) out.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    return out;
}

// Trims by grapheme cluster rather than by byte, so a combining mark stays with its base. Without
// a range to keep, the result is empty.
std::string trimmedChunk(std::string_view chunk) {
    const auto characters = graphemeClusters(chunk);
    const auto range = trimWhitespaceRange(0, characters.size(), characters);
    std::string out;
    if (!range) return out;
    for (std::size_t i = range->start; i < range->end; ++i) out += characters[i];
    return out;
}

}  // namespace

// Only stores the settings; no file or model is touched until initialize().
CobrantManager::CobrantManager(CobrantVariant variant, std::optional<fs::path> directory,
                               platform::ml::ComputeUnits computeUnits, float noiseScale, float speed)
    : variant_(variant), directory_(std::move(directory)), computeUnits_(computeUnits), noiseScale_(noiseScale),
      speed_(speed) {}

CobrantManager::~CobrantManager() = default;

// The caller gets either a manager with loaded models or an exception. A front-end failure does
// not throw, so the manager is still returned then.
std::unique_ptr<CobrantManager> CobrantManager::downloadAndCreate(CobrantVariant variant,
                                                                  std::optional<fs::path> directory,
                                                                  platform::ml::ComputeUnits computeUnits) {
    auto manager = std::make_unique<CobrantManager>(variant, std::move(directory), computeUnits);
    manager->initialize();
    return manager;
}

// A symbol's position is its model id, so reordering or inserting entries would change the ids
// sent to the encoder. The leading '_' takes id 0, the value intersperseBlanks() puts between
// symbols.
const std::vector<char32_t>& CobrantManager::symbols() {
    static const std::vector<char32_t> list = [] {
        std::vector<char32_t> out{U'_'};
        for (const auto* part : {&StyleTTS2TextCleaner::punctuation(), &StyleTTS2TextCleaner::letters(),
                                 &StyleTTS2TextCleaner::ipaLetters()}) {
            for (const char32_t c : cobrantScalars(*part)) out.push_back(c);
        }
        return out;
    }();
    return list;
}

const std::unordered_map<char32_t, std::int32_t>& CobrantManager::symbolMap() {
    static const std::unordered_map<char32_t, std::int32_t> map = [] {
        std::unordered_map<char32_t, std::int32_t> out;
        const auto& list = symbols();
        // Assignment, unlike emplace, overwrites an earlier entry; that is what gives a repeated
        // scalar its higher id.
        for (std::size_t i = 0; i < list.size(); ++i) out[list[i]] = static_cast<std::int32_t>(i);
        return out;
    }();
    return map;
}

const std::unordered_set<std::string>& CobrantManager::allowedTokens() {
    static const std::unordered_set<std::string> set = [] {
        std::unordered_set<std::string> out;
        for (const char32_t c : symbols()) out.insert(cobrantUtf8(c));
        return out;
    }();
    return set;
}

std::vector<std::int32_t> CobrantManager::symbolIds(std::string_view chunk) {
    const auto& map = symbolMap();
    std::vector<std::int32_t> ids;
    for (const char32_t c : cobrantScalars(chunk)) {
        // Unknown scalars are dropped without an error, so the result can be empty;
        // synthesizeIpa() skips such a chunk.
        if (const auto it = map.find(c); it != map.end()) ids.push_back(it->second);
    }
    return ids;
}

// Ids {5, 9} become {0, 5, 0, 9, 0}, and an empty list becomes {0}. A chunk of 240 ids gives 481
// tokens, within the encoder's 512.
std::vector<std::int32_t> CobrantManager::intersperseBlanks(const std::vector<std::int32_t>& ids) {
    std::vector<std::int32_t> out(2 * ids.size() + 1, 0);
    for (std::size_t i = 0; i < ids.size(); ++i) out[2 * i + 1] = ids[i];
    return out;
}

// Compares the last grapheme cluster, so a full stop followed by a closing quote gets the default
// 1920 samples (80 ms at 24 kHz), not 5280 (220 ms). A question mark gives 6720, or 280 ms.
std::size_t CobrantManager::pauseSamples(std::string_view chunk) {
    const auto characters = graphemeClusters(trimmedChunk(chunk));
    if (characters.empty()) return 1920;
    static const std::unordered_map<std::string, std::size_t> pauses{
        {"?", 6720}, {"!", 5760}, {".", 5280}, {";", 3840}, {":", 3120}, {",", 2160}};
    const auto it = pauses.find(characters.back());
    return it == pauses.end() ? 1920 : it->second;
}

// Looks at the synthesizer alone, so it turns true before initialize() has stored the phonemizer.
// In that interval synthesizeIpa() works while synthesize() throws notInitialized.
bool CobrantManager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return synthesizer_ != nullptr;
}

void CobrantManager::initialize() {
    if (isAvailable()) return;
    auto store = std::make_shared<CobrantModelStore>(variant_, directory_, computeUnits_);
    // Runs on a local store before any field is set: if it throws, the manager stays uninitialized
    // and initialize() can be called again.
    store->loadIfNeeded();
    {
        std::lock_guard lock(mutex_);
        store_ = store;
        // The synthesizer shares this store, which is how cleanup() reaches calls already running.
        synthesizer_ = std::make_shared<const CobrantSynthesizer>(store, variant_);
    }
    const auto raw = CobrantVariants::rawValue(variant_);
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
    try {
        const auto frontEnd = StyleTTS2EnglishFrontEnd::prepare(directory_);
        const auto lexicons = StyleTTS2EnglishFrontEnd::loadLexicon(frontEnd.lexiconFolder, allowedTokens());
        phonemizer = std::make_shared<const StyleTTS2Phonemizer>(lexicons.word, lexicons.caseSensitive, frontEnd.g2p);
        logger_.info("Cobrant " + raw + " ready \u2014 lexicon " + std::to_string(lexicons.word->size()) +
                     " entries, compute " + computeUnitsName(static_cast<std::int64_t>(computeUnits_)));
    } catch (const std::exception& e) {
        logger_.warning(std::string("English frontend load failed (") + e.what() +
                        "); text synthesis unavailable, use synthesize(ipa:). Detail: " + e.what());
        // A non-null phonemizer is stored even after a failure, so synthesize() gets as far as
        // phonemize() instead of throwing notInitialized.
        phonemizer = std::make_shared<const StyleTTS2Phonemizer>(nullptr, nullptr, G2PModel::shared());
    }
    std::lock_guard lock(mutex_);
    phonemizer_ = std::move(phonemizer);
}

// Returns a shared owner, which keeps the phonemizer alive after the lock is released even if
// cleanup() runs.
std::shared_ptr<const StyleTTS2Phonemizer> CobrantManager::currentPhonemizer() const {
    std::lock_guard lock(mutex_);
    if (!phonemizer_) throw CobrantError::notInitialized();
    return phonemizer_;
}

std::vector<float> CobrantManager::synthesize(std::string_view text, std::uint64_t noiseSeed) {
    const auto phonemizer = currentPhonemizer();
    std::string phonemes;
    // The try block covers phonemize() alone, so notInitialized from above and the errors of
    // synthesizeIpa() below keep their own cases.
    try {
        phonemes = phonemizer->phonemize(text);
    } catch (const std::exception& e) {
        throw CobrantError::phonemizationFailed(e.what());
    }
    return synthesizeIpa(phonemes, noiseSeed);
}

std::vector<float> CobrantManager::synthesizeIpa(std::string_view ipa, std::uint64_t noiseSeed) {
    std::shared_ptr<const CobrantSynthesizer> synthesizer;
    {
        std::lock_guard lock(mutex_);
        if (!synthesizer_) throw CobrantError::notInitialized();
        synthesizer = synthesizer_;
    }
    const auto chunks = splitTextWithinBudget(ipa, CobrantConstants::maxPhonemeChunkChars, chunkBreakCharacters());
    if (chunks.empty()) throw CobrantError::inputProcessingFailed("no speakable phonemes in input");
    std::vector<float> audio;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const auto tokens = intersperseBlanks(symbolIds(chunks[i]));
        // A lone blank means the chunk had no known symbol. It is skipped, but its index still
        // counts, so later chunks keep the seeds they would have had.
        if (tokens.size() == 1) continue;
        // The pause goes in front of a spoken chunk and is chosen by the chunk before it, so the
        // audio never ends with an added pause.
        if (i > 0) audio.insert(audio.end(), pauseSamples(chunks[i - 1]), 0.0f);
        const auto samples = synthesizer->synthesize(tokens, noiseSeed + i, noiseScale_, speed_);
        audio.insert(audio.end(), samples.begin(), samples.end());
    }
    // Reached, for instance, when every chunk was skipped for lack of known symbols.
    if (audio.empty()) throw CobrantError::inputProcessingFailed("synthesis produced no audio");
    return audio;
}

// Takes the store out under the lock and unloads it after release, so the manager's mutex is not
// held while the store's is taken. A later initialize() builds a new store.
void CobrantManager::cleanup() {
    std::shared_ptr<CobrantModelStore> store;
    {
        std::lock_guard lock(mutex_);
        store = std::move(store_);
        store_.reset();
        synthesizer_.reset();
        phonemizer_.reset();
    }
    if (store) store->unload();
}

}  // namespace ombrisonic
