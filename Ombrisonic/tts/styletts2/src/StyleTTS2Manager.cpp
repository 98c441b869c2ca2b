/*
 * Does the slow setup once and lets later calls work on shared pointers copied out under the
 * mutex. Text passes through the phonemizer, the budget splitter and the encoder, while the
 * reference file is resampled and turned into a mel; both meet in the synthesizer. Phoneme strings
 * and token ids join that path further down. The synthesizer pointer doubles as the ready flag, so
 * it is set and cleared together with the phonemizer and the extractor.
 */
#include "ombrisonic/tts/styletts2/StyleTTS2Manager.h"

#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/tts/frontend/ComputeUnitsName.h"
#include "ombrisonic/tts/frontend/Graphemes.h"
#include "ombrisonic/tts/frontend/TextBudgetSplitter.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Constants.h"
#include "ombrisonic/tts/styletts2/StyleTTS2EnglishFrontEnd.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Error.h"
#include "ombrisonic/tts/styletts2/StyleTTS2ModelStore.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Phonemizer.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Synthesizer.h"
#include "ombrisonic/tts/styletts2/StyleTTS2TextCleaner.h"

namespace ombrisonic {
namespace fs = std::filesystem;
namespace K = StyleTTS2Constants;

// A snapshot of the shared fields; members are null before initialize() and after cleanup().
// Holding it keeps the objects alive for the length of a call even when cleanup() resets the
// fields meanwhile.
struct StyleTTS2Manager::Parts {
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
    std::shared_ptr<const StyleTTS2MelExtractor> melExtractor;
    std::shared_ptr<StyleTTS2Synthesizer> synthesizer;
};

StyleTTS2Manager::StyleTTS2Manager(std::optional<fs::path> directory, platform::ml::ComputeUnits computeUnits)
    : directory_(std::move(directory)), computeUnits_(computeUnits) {}

StyleTTS2Manager::~StyleTTS2Manager() = default;

std::unique_ptr<StyleTTS2Manager> StyleTTS2Manager::downloadAndCreate(std::optional<fs::path> cacheDirectory,
                                                                      platform::ml::ComputeUnits computeUnits) {
    auto manager = std::make_unique<StyleTTS2Manager>(std::move(cacheDirectory), computeUnits);
    // If this throws, the unique_ptr destroys the manager, so the caller gets a ready one or the
    // error.
    manager->initialize();
    return manager;
}

bool StyleTTS2Manager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return synthesizer_ != nullptr;
}

void StyleTTS2Manager::initialize() {
    // The lock is released again before the loading below, so two first callers may both load; the
    // fields then hold whatever was assigned last.
    if (isAvailable()) return;
    logger_.info(
        "StyleTTS2 phonemizer mirrors Kokoro: Misaki lexicon-cache lookup first, BART G2P CoreML for OOV. Pass IPA "
        "directly via synthesize(ipa:...) when you have a higher-quality phonemizer.");
    auto store = std::make_shared<StyleTTS2ModelStore>(directory_, computeUnits_);
    store->loadIfNeeded();
    {
        // Stored before the front end is prepared, so cleanup() can unload the models even if a
        // later step throws. isAvailable() stays false in that case, and another initialize()
        // builds a new store.
        std::lock_guard lock(mutex_);
        store_ = store;
    }
    const auto frontEnd = StyleTTS2EnglishFrontEnd::prepare(directory_);

    std::unordered_set<std::string> allowed;
    // Limits the lexicon to symbols that have an id, since encode() would drop the others.
    for (const auto& [symbol, id] : StyleTTS2TextCleaner::dictionary()) allowed.insert(symbol);
    LexiconAssetCache::Lexicons lexicons;
    // Only lexicon errors are caught: without its maps the phonemizer still has the G2P model,
    // whereas a failure in the steps before leaves nothing to run.
    try {
        lexicons = StyleTTS2EnglishFrontEnd::loadLexicon(frontEnd.lexiconFolder, allowed);
        logger_.info("Loaded Misaki lexicon cache: " + std::to_string(lexicons.word->size()) + " lower entries, " +
                     std::to_string(lexicons.caseSensitive->size()) + " case-sensitive entries");
    } catch (const std::exception& e) {
        logger_.warning(std::string("Lexicon cache load failed (") + e.what() + "); falling back to G2P-only path");
        lexicons = {};
    }

    auto phonemizer = std::make_shared<const StyleTTS2Phonemizer>(lexicons.word, lexicons.caseSensitive, frontEnd.g2p);
    auto extractor = std::make_shared<const StyleTTS2MelExtractor>(K::melNFFT, K::melWinLength, K::melHopLength,
                                                                   K::melNMels, K::melFilterSampleRate, K::melLogMean,
                                                                   K::melLogStd, K::melLogEpsilon);
    // Takes the local store, because a concurrent cleanup() may already have cleared store_.
    auto synthesizer = std::make_shared<StyleTTS2Synthesizer>(store);
    {
        // One lock for all three, so a thread that sees the synthesizer also finds the phonemizer
        // and the extractor.
        std::lock_guard lock(mutex_);
        phonemizer_ = std::move(phonemizer);
        melExtractor_ = std::move(extractor);
        synthesizer_ = std::move(synthesizer);
    }
    logger_.info("StyleTTS2 ready (compute units: " + computeUnitsName(static_cast<std::int64_t>(computeUnits_)) + ")");
}

StyleTTS2Manager::Parts StyleTTS2Manager::parts() const {
    std::lock_guard lock(mutex_);
    return {phonemizer_, melExtractor_, synthesizer_};
}

std::shared_ptr<StyleTTS2Synthesizer> StyleTTS2Manager::currentSynthesizer() const {
    std::lock_guard lock(mutex_);
    if (!synthesizer_) throw StyleTTS2Error::notInitialized();
    return synthesizer_;
}

StyleTTS2MelExtractor::Mel StyleTTS2Manager::referenceMelFrom(const StyleTTS2MelExtractor& extractor,
                                                              const fs::path& referenceAudio) const {
    std::vector<float> samples;
    // Reading and resampling errors become one error type that keeps the original text. The mel
    // computation stays outside, so its errors are not relabelled.
    try {
        const AudioConverter converter(static_cast<double>(K::sampleRate), AudioConverter::ResamplerQuality::balanced,
                                       false);
        samples = converter.resampleAudioFile(referenceAudio);
    } catch (const std::exception& e) {
        throw StyleTTS2Error::unsupportedReferenceAudio(e.what());
    }
    return extractor.compute(samples);
}

StyleTTS2MelExtractor::Mel StyleTTS2Manager::usableReferenceMel(const StyleTTS2MelExtractor& extractor,
                                                                const fs::path& referenceAudio) const {
    auto mel = referenceMelFrom(extractor, referenceAudio);
    // Empty audio gives no frames when the transform size is odd, so that case is stopped before
    // the synthesizer runs. The message carries the file name without its folder.
    if (mel.frames < 1) {
        throw StyleTTS2Error::unsupportedReferenceAudio("reference audio at " + referenceAudio.filename().string() +
                                                        " yielded 0 mel frames");
    }
    return mel;
}

std::vector<float> StyleTTS2Manager::synthesize(std::string_view text, const fs::path& referenceAudio, float alpha,
                                                float beta, std::uint64_t noiseSeed) {
    // Takes just the phonemizer; the other parts are fetched after phonemizing, so a cleanup()
    // during that step is noticed.
    const auto phonemizer = parts().phonemizer;
    if (!phonemizer) throw StyleTTS2Error::notInitialized();
    const auto phonemes = phonemizer->phonemize(text);
    const auto characters = graphemeClusters(phonemes);
    // The budget counts grapheme clusters, not bytes, so a cut cannot split a symbol made of
    // several code points. A full chunk of 255 characters plus the pad gives at most 256 ids, the
    // most the synthesizer accepts.
    const auto ranges = splitCharactersWithinBudget(characters, K::maxPhonemeChunkChars, chunkBreakCharacters());

    // Blank text also lands here: its phoneme string is empty, so the ids are the single pad 0.
    if (ranges.size() <= 1) {
        const auto ids = StyleTTS2TextCleaner::encode(phonemes, true);
        const auto current = parts();
        if (!current.melExtractor || !current.synthesizer) throw StyleTTS2Error::notInitialized();
        const auto mel = usableReferenceMel(*current.melExtractor, referenceAudio);
        return current.synthesizer->synthesize(ids, mel.mel, mel.frames, alpha, beta, noiseSeed);
    }

    const auto extractor = parts().melExtractor;
    if (!extractor) throw StyleTTS2Error::notInitialized();
    // Computed once, before the loop, as it depends on the file and not on the chunk.
    const auto mel = usableReferenceMel(*extractor, referenceAudio);
    std::vector<float> audio;
    for (const auto& range : ranges) {
        std::string chunk;
        // The end is exclusive: ranges 0 to 255 and 255 to 400 would copy characters 0 to 254,
        // then 255 to 399.
        for (std::size_t i = range.start; i < range.end; ++i) chunk += characters[i];
        const auto ids = StyleTTS2TextCleaner::encode(chunk, true);
        // Fetched again for each chunk so that a cleanup() in between is seen; the exception then
        // discards the samples joined so far.
        const auto synthesizer = currentSynthesizer();
        // The seed is not advanced, so each chunk restarts the same noise stream and its noise
        // does not depend on its position in the text.
        const auto samples = synthesizer->synthesize(ids, mel.mel, mel.frames, alpha, beta, noiseSeed);
        audio.insert(audio.end(), samples.begin(), samples.end());
    }
    return audio;
}

std::vector<float> StyleTTS2Manager::synthesizeIpa(std::string_view ipa, const fs::path& referenceAudio, float alpha,
                                                   float beta, std::uint64_t noiseSeed) {
    // Nothing is split here: more than 255 known characters plus the pad exceed 256 ids, and the
    // synthesizer throws noBucketAvailable.
    const auto ids = StyleTTS2TextCleaner::encode(ipa, true);
    return synthesize(std::span<const std::int32_t>(ids), referenceAudio, alpha, beta, noiseSeed);
}

std::vector<float> StyleTTS2Manager::synthesize(std::span<const std::int32_t> tokenIds, const fs::path& referenceAudio,
                                                float alpha, float beta, std::uint64_t noiseSeed) {
    const auto current = parts();
    if (!current.melExtractor || !current.synthesizer) throw StyleTTS2Error::notInitialized();
    const auto mel = usableReferenceMel(*current.melExtractor, referenceAudio);
    return current.synthesizer->synthesize(tokenIds, mel.mel, mel.frames, alpha, beta, noiseSeed);
}

std::vector<float> StyleTTS2Manager::synthesize(std::span<const std::int32_t> tokenIds,
                                                std::span<const float> referenceMel, int referenceMelFrames,
                                                float alpha, float beta, std::uint64_t noiseSeed) {
    return currentSynthesizer()->synthesize(tokenIds, referenceMel, referenceMelFrames, alpha, beta, noiseSeed);
}

StyleTTS2MelExtractor::Mel StyleTTS2Manager::referenceMel(const fs::path& referenceAudio) const {
    const auto extractor = parts().melExtractor;
    if (!extractor) throw StyleTTS2Error::notInitialized();
    // Skips the frame check of usableReferenceMel(), so the caller must test for 0 frames.
    return referenceMelFrom(*extractor, referenceAudio);
}

void StyleTTS2Manager::cleanup() {
    std::shared_ptr<StyleTTS2ModelStore> store;
    {
        std::lock_guard lock(mutex_);
        store = std::move(store_);
        store_.reset();
        phonemizer_.reset();
        melExtractor_.reset();
        synthesizer_.reset();
    }
    // A running call may still share this store through its synthesizer; unloading makes its next
    // stage lookup throw notInitialized. It happens after the manager's mutex is released, so
    // other callers do not wait for it.
    if (store) store->unload();
}

}  // namespace ombrisonic
