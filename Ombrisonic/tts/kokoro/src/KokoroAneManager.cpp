/*
 * Coordinates speech synthesis: it holds the settings, prepares the model store and language front
 * ends, and delivers audio as one result, as WAV bytes or as a stream. Text is synthesized chunk
 * by chunk through a callback, which either collects the results for joining or sends them into a
 * channel from a background thread. Settings that callers can change are guarded by one mutex. The
 * stream object owns its producer thread and must not outlive the manager, because that thread
 * uses the manager directly.
 */
#include "ombrisonic/tts/kokoro/KokoroAneManager.h"

#include "ombrisonic/foundation/AudioWAV.h"
#include "ombrisonic/g2p/G2PModel.h"
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/KokoroAneG2PAssets.h"
#include "platform/concurrency/CancellationError.h"

#include <cmath>

namespace ombrisonic {

namespace {

constexpr double managerFrameMilliseconds = 25.0;
// At 25 ms per frame this caps a pause at 50 seconds.
constexpr std::int32_t managerMaxPauseFrames = 2000;

// Rethrows encoder errors as the library's own error type, so callers of the WAV methods handle
// one kind of failure.
std::vector<std::uint8_t> managerWav(const KokoroAneSynthesisResult& result) {
    try {
        return AudioWAV::data(result.samples, result.sampleRate, false);
    } catch (const std::exception& e) {
        throw KokoroAneError::audioConversionFailed(e.what());
    }
}

}  // namespace

KokoroAneSynthesisStream::KokoroAneSynthesisStream(
    std::shared_ptr<platform::Channel<KokoroAneSynthesisResult>> channel, std::jthread producer)
    : channel_(std::move(channel)), producer_(std::move(producer)) {}

KokoroAneSynthesisStream::~KokoroAneSynthesisStream() { cancel(); }

// The current producer is stopped and joined before its channel is replaced. Self-assignment is
// skipped, as it would cancel the stream's own work.
KokoroAneSynthesisStream& KokoroAneSynthesisStream::operator=(KokoroAneSynthesisStream&& other) noexcept {
    if (this != &other) {
        cancel();
        channel_ = std::move(other.channel_);
        producer_ = std::move(other.producer_);
    }
    return *this;
}

std::optional<KokoroAneSynthesisResult> KokoroAneSynthesisStream::receive(std::stop_token stop) {
    return channel_->receive(stop);
}

// Blocks until the producer has finished. A moved-from or already cancelled stream has no joinable
// thread, so repeated calls do nothing.
void KokoroAneSynthesisStream::cancel() {
    if (!producer_.joinable()) return;
    producer_.request_stop();
    producer_.join();
}

// A supplied store is used as it is, and the directory, compute units, version and precision
// arguments are then ignored. The English G2P model takes its directory from the store, so store_
// must be declared before englishG2P_ in the class. Without an explicit voice, the variant's
// default is used.
KokoroAneManager::KokoroAneManager(KokoroAneVariant variant, Voice defaultVoice,
                                   std::optional<std::filesystem::path> directory,
                                   KokoroAneComputeUnits computeUnits, std::shared_ptr<KokoroAneModelStore> store,
                                   KokoroAneVersion version, KokoroAneVocoderPrecision vocoderPrecision,
                                   bool foldedGenerator)
    : logger_("KokoroAneManager"),
      store_(store ? std::move(store)
                   : std::make_shared<KokoroAneModelStore>(std::move(directory), computeUnits, variant, version,
                                                           vocoderPrecision, foldedGenerator)),
      variant_(variant),
      foldedGenerator_(foldedGenerator),
      englishG2P_(G2PModel::shared(store_->directory())),
      defaultVoice_(defaultVoice ? std::move(*defaultVoice) : std::string(variant.defaultVoice())),
      osVersion_(currentKokoroAneOSVersion),
      grammar_(ruvoGrammarCall) {}

KokoroAneManager::~KokoroAneManager() = default;

// Loads the models and the default voice first, then what the language variant needs, then any
// extra voices. An exception from a step propagates and leaves the later steps undone.
void KokoroAneManager::initialize(const std::optional<std::vector<std::string>>& preloadVoices,
                                  KokoroAnePrewarm prewarm) {
    logOperatingSystemWarning();
    store_->loadIfNeeded();
    store_->voicePack(defaultVoice());
    // Both conditions must hold: asking for this prewarm with another runtime version is ignored
    // without a log entry.
    if (prewarm.contains(KokoroAnePrewarm::baseAlbert()) && store_->version().value() == KokoroAneVersion::Case::v3) {
        store_->startBaseAlbertLoad();
    }
    switch (variant_.value()) {
    case KokoroAneVariant::Case::english:
        prepareEnglishFrontend();
        ensureEnglishPhonemizer();
        break;
    case KokoroAneVariant::Case::spanish: store_->spanishLexicon(); break;
    case KokoroAneVariant::Case::french:
        store_->ensureFrenchG2P();
        KokoroAneResourceDownloader::ensureMultilingualG2PAssets(store_->directory());
        break;
    case KokoroAneVariant::Case::mandarin:
    case KokoroAneVariant::Case::japanese: break;  // loaded on first use
    }
    if (preloadVoices) {
        for (const auto& voice : *preloadVoices) store_->voicePack(voice);
    }
    if (prewarm.contains(KokoroAnePrewarm::stages())) {
        if (store_->version().value() == KokoroAneVersion::Case::v3) {
            prewarmV3Stages();
        } else {
            logger_.info("Prewarm applies to the ANE-v3 runtime only; the legacy chain loads up front");
        }
    }
}

void KokoroAneManager::logOperatingSystemWarning() const {
    OSVersionSource source;
    {
        // The source is copied under the lock and called after its release, so a callback that
        // uses this manager's setters does not meet a lock already held.
        std::lock_guard lock(mutex_);
        source = osVersion_;
    }
    const auto os = source ? source() : std::nullopt;
    // Only 26.4 and 26.5 pass this test. An empty source or an unknown version ends here without a
    // warning.
    if (!os || os->major != 26 || (os->minor != 4 && os->minor != 5)) return;
    logger_.warning(
        "This OS build has a known Apple BNNS bug that can intermittently crash Kokoro synthesis (EXC_BAD_ACCESS in "
        "libBNNS) regardless of compute-unit routing. macOS 26.6 fixes it; on iOS the 26.6 line still crashes. "
        "See https://developer.apple.com/forums/");
}

bool KokoroAneManager::isAvailable() const { return store_->isLoaded(); }

void KokoroAneManager::setDefaultVoice(std::string voice) {
    std::lock_guard lock(mutex_);
    defaultVoice_ = std::move(voice);
}

std::string KokoroAneManager::defaultVoice() const {
    std::lock_guard lock(mutex_);
    return defaultVoice_;
}

void KokoroAneManager::setMandarinCustomLexicon(MandarinCustomLexicon lexicon) {
    store_->setMandarinCustomLexicon(std::move(lexicon));
}

// Replaces the whole table, so characters left out of the new map lose their earlier pauses. The
// table is built before the lock is taken, which keeps the locked section to a move.
void KokoroAneManager::setPunctuationPauses(const PauseDurations& pauses) {
    KokoroAnePauses::PauseTable table;
    for (const auto& [character, duration] : pauses) {
        const double milliseconds = std::chrono::duration<double, std::milli>(duration).count();
        const double frames = std::round(milliseconds / managerFrameMilliseconds);  // halves away from zero
        // The range is limited before the cast, because converting an out-of-range double to an
        // integer is undefined. 62.5 ms is 2.5 frames and becomes 3, 5 ms rounds to 0 and is
        // raised to 1, and 60 s is 2400 frames and becomes 2000.
        table[character] = frames <= 1 ? 1 : frames > managerMaxPauseFrames ? managerMaxPauseFrames
                                                                             : static_cast<std::int32_t>(frames);
    }
    std::lock_guard lock(mutex_);
    punctuationPauses_ = std::move(table);
}

KokoroAnePauses::PauseTable KokoroAneManager::punctuationPauses() const {
    std::lock_guard lock(mutex_);
    return punctuationPauses_;
}

void KokoroAneManager::setChunkPolicy(KokoroAneChunkPolicy policy) {
    std::lock_guard lock(mutex_);
    chunkPolicy_ = policy;
}

KokoroAneChunkPolicy KokoroAneManager::chunkPolicy() const {
    std::lock_guard lock(mutex_);
    return chunkPolicy_;
}

// The new lexicon, the dropped phonemizer and the advanced generation change under one lock, so
// another holder of the mutex sees all three or none.
void KokoroAneManager::setEnglishCustomLexicon(std::unordered_map<std::string, std::string> lexicon) {
    std::lock_guard lock(mutex_);
    englishCustomLexicon_ = std::move(lexicon);
    englishPhonemizer_.reset();
    ++englishPhonemizerGeneration_;
}

void KokoroAneManager::setOSVersionSource(OSVersionSource source) {
    std::lock_guard lock(mutex_);
    osVersion_ = std::move(source);
}

void KokoroAneManager::setGrammarCall(GrammarCall grammar) {
    std::lock_guard lock(mutex_);
    grammar_ = std::move(grammar);
}

// The store is cleaned up before the mutex is taken. The voice, pauses, chunk policy and custom
// lexicon are kept.
void KokoroAneManager::cleanup() {
    store_->cleanup();
    std::lock_guard lock(mutex_);
    englishPhonemizer_.reset();
    ++englishPhonemizerGeneration_;
}

KokoroAneSynthesisResult KokoroAneManager::synthesizeDetailed(std::string_view text, const Voice& voice,
                                                              float speed) {
    std::vector<KokoroAneSynthesisResult> results;
    // The callback receives the chunks one by one, while the return value carries the text and
    // phonemes for the input as a whole.
    const auto whole = synthesizeChunks(text, voice, speed,
                                        [&](KokoroAneSynthesisResult result) { results.push_back(std::move(result)); });
    // A single chunk needs no joining and is moved out unchanged, with its own text fields.
    if (results.size() == 1) return std::move(results.front());
    auto joined = KokoroAneSynthesisResult::concatenate(results);
    // The joined result takes the texts of the whole run in place of those produced by
    // concatenation.
    joined.normalizedText = whole.normalizedText;
    joined.phonemes = whole.phonemes;
    return joined;
}

std::vector<std::uint8_t> KokoroAneManager::synthesize(std::string_view text, const Voice& voice, float speed) {
    return managerWav(synthesizeDetailed(text, voice, speed));
}

// Returns at once, so text and voice are taken by value and moved into the thread. Synthesis
// errors do not surface here but travel through the channel to the receiver.
KokoroAneSynthesisStream KokoroAneManager::synthesizeStreaming(std::string text, Voice voice, float speed) {
    auto channel = std::make_shared<platform::Channel<KokoroAneSynthesisResult>>();
    std::jthread producer([this, channel, text = std::move(text), voice = std::move(voice), speed](
                              std::stop_token stop) {
        // The consumer going away closes the channel as well, so nothing waits on it.
        std::stop_callback closeOnStop(stop, [&channel] { channel->close(std::make_exception_ptr(platform::CancellationError())); });
        try {
            synthesizeChunks(text, voice, speed,
                             [&](KokoroAneSynthesisResult result) { channel->send(std::move(result)); }, stop);
            channel->close();
        } catch (...) {
            // An exception leaving the thread function would terminate the process, so it is
            // stored in the channel instead.
            channel->close(std::current_exception());
        }
    });
    return KokoroAneSynthesisStream(std::move(channel), std::move(producer));
}

// Hands the phonemes over as one chunk and does not go through synthesizeChunks().
KokoroAneSynthesisResult KokoroAneManager::synthesizeFromPhonemesDetailed(std::string_view phonemes,
                                                                          const Voice& voice, float speed) {
    return synthesizePhonemeChunk(phonemes, std::nullopt, voice, std::nullopt, speed);
}

std::vector<std::uint8_t> KokoroAneManager::synthesizeFromPhonemes(std::string_view phonemes, const Voice& voice,
                                                                   float speed) {
    return managerWav(synthesizeFromPhonemesDetailed(phonemes, voice, speed));
}

}  // namespace ombrisonic
