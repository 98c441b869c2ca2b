/*
 * Turns text, a voice and an optional temperature into audio, a frame stream or a session by
 * handing them, with the model store, to PocketTtsSynthesizer. initialize() has to come first,
 * because the synthesis and session calls go through prepare(), which throws until then. A voice
 * is given either by name, falling back to the default, or as ready voice data. Cloning goes to
 * the store instead and does not look at the flag. mutex_ guards the flag and the default voice,
 * and is not held while models load or speech is made.
 */
#include "ombrisonic/tts/pockettts/PocketTtsManager.h"

#include "ombrisonic/download/AssetDownloader.h"

namespace ombrisonic {

// Only stores the settings; no model is loaded before initialize(). The language is kept here as
// well as in the store because the default temperature depends on it.
PocketTtsManager::PocketTtsManager(std::string defaultVoice, PocketTtsLanguage language,
                                   std::optional<std::filesystem::path> directory, PocketTtsPrecision precision,
                                   PocketTtsModelPlacement placement, PocketTtsComputeUnits computeUnits,
                                   PocketTtsModelStore::PackLocator locator)
    : language_(language),
      store_(language, std::move(directory), precision, placement, computeUnits, std::move(locator)),
      defaultVoice_(std::move(defaultVoice)) {}

bool PocketTtsManager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return isInitialized_;
}

// The flag is set after loadIfNeeded() returns, so a load that throws leaves it as it was. Calling
// again is cheap, since the store returns early once it has its models.
void PocketTtsManager::initialize() {
    store_.loadIfNeeded();
    {
        std::lock_guard lock(mutex_);
        isInitialized_ = true;
    }
    logger_.notice("PocketTtsManager initialized");
}

// Lowers the flag and leaves store_ alone: new synthesis calls throw, while the models stay in
// memory and a later initialize() finds them already loaded. Work that has passed prepare() is not
// stopped.
void PocketTtsManager::cleanup() {
    std::lock_guard lock(mutex_);
    isInitialized_ = false;
}

// Affects later calls that name no voice; calls that have already copied the default keep the old
// one.
void PocketTtsManager::setDefaultVoice(std::string voice) {
    std::lock_guard lock(mutex_);
    defaultVoice_ = std::move(voice);
}

// Shared entry check: returns the caller's temperature, or the language default when there is
// none. An explicit 0 counts as given and is kept.
float PocketTtsManager::prepare(std::optional<float> temperature) const {
    const float resolved = temperature.value_or(defaultTemperature(language_));
    if (!isAvailable()) throw PocketTTSError::modelNotFound("PocketTTS model not initialized");
    return resolved;
}

// Returns a copy, so the name stays valid after the lock is released even if setDefaultVoice()
// runs meanwhile. An empty string counts as a given name; only nullopt selects the default.
std::string PocketTtsManager::voiceName(const std::optional<std::string>& voice) const {
    if (voice) return *voice;
    std::lock_guard lock(mutex_);
    return defaultVoice_;
}

std::vector<std::uint8_t> PocketTtsManager::synthesize(const std::string& text, const std::optional<std::string>& voice,
                                                       std::optional<float> temperature, bool deEss,
                                                       std::int64_t maxTokensPerChunk) {
    // Does not call prepare() itself, as synthesizeDetailed() does so; everything but the audio
    // bytes is dropped.
    return synthesizeDetailed(text, voice, temperature, deEss, maxTokensPerChunk).audio;
}

std::vector<std::uint8_t> PocketTtsManager::synthesize(const std::string& text, const PocketTtsVoiceData& voiceData,
                                                       std::optional<float> temperature, bool deEss,
                                                       std::int64_t maxTokensPerChunk) {
    const float resolved = prepare(temperature);
    return PocketTtsSynthesizer::synthesize(store_, text, voiceData, resolved, std::nullopt, deEss, maxTokensPerChunk,
                                            language_)
        .audio;
}

PocketTtsSynthesizer::SynthesisResult PocketTtsManager::synthesizeDetailed(const std::string& text,
                                                                           const std::optional<std::string>& voice,
                                                                           std::optional<float> temperature, bool deEss,
                                                                           std::int64_t maxTokensPerChunk) {
    const float resolved = prepare(temperature);
    return PocketTtsSynthesizer::synthesize(store_, text, voiceName(voice), resolved, std::nullopt, deEss,
                                            maxTokensPerChunk, language_);
}

// The stream overloads take no deEss argument, unlike the calls that return whole audio.
std::unique_ptr<PocketTtsSynthesizer::FrameStream> PocketTtsManager::synthesizeStreaming(
    const std::string& text, const std::optional<std::string>& voice, std::optional<float> temperature,
    std::int64_t maxTokensPerChunk) {
    const float resolved = prepare(temperature);
    return PocketTtsSynthesizer::synthesizeStreaming(store_, text, voiceName(voice), resolved, std::nullopt,
                                                     maxTokensPerChunk, language_);
}

std::unique_ptr<PocketTtsSynthesizer::FrameStream> PocketTtsManager::synthesizeStreaming(
    const std::string& text, const PocketTtsVoiceData& voiceData, std::optional<float> temperature,
    std::int64_t maxTokensPerChunk) {
    const float resolved = prepare(temperature);
    return PocketTtsSynthesizer::synthesizeStreaming(store_, text, voiceData, resolved, std::nullopt,
                                                     maxTokensPerChunk, language_);
}

std::unique_ptr<PocketTtsSession> PocketTtsManager::makeSession(const std::optional<std::string>& voice,
                                                                std::optional<float> temperature,
                                                                std::optional<std::uint64_t> seed) {
    const float resolved = prepare(temperature);
    // Resolved through the store, which caches voices by name. The shared pointer keeps the data
    // alive for the whole makeSession() call.
    const auto voiceData = store_.voiceData(voiceName(voice));
    return PocketTtsSynthesizer::makeSession(store_, *voiceData, resolved, seed, language_);
}

std::unique_ptr<PocketTtsSession> PocketTtsManager::makeSession(const PocketTtsVoiceData& voiceData,
                                                                std::optional<float> temperature,
                                                                std::optional<std::uint64_t> seed) {
    const float resolved = prepare(temperature);
    return PocketTtsSynthesizer::makeSession(store_, voiceData, resolved, seed, language_);
}

void PocketTtsManager::synthesizeToFile(const std::string& text, const std::filesystem::path& output,
                                        const std::optional<std::string>& voice, std::optional<float> temperature,
                                        bool deEss, std::int64_t maxTokensPerChunk) {
    // Resolved here and again in prepare(), which changes nothing: the second time the value is
    // present and passes straight through.
    const float resolved = temperature.value_or(defaultTemperature(language_));
    // Whole audio is held in memory before the output is touched. The writer takes a string, so
    // the bytes are copied one for one, zeros included.
    const auto audio = synthesize(text, voice, resolved, deEss, maxTokensPerChunk);
    // Temporary file, then rename: a failed synthesis or write keeps the old file.
    AssetDownloader::defaultDataWriter(std::string(audio.begin(), audio.end()), output);
    logger_.notice("Saved synthesized audio to: " + output.filename().string());
}

// Reports whether an encoder file is on disk, not whether one is loaded.
bool PocketTtsManager::isVoiceCloningAvailable() const { return store_.isMimiEncoderAvailable(); }

PocketTtsVoiceData PocketTtsManager::cloneVoice(const std::filesystem::path& recording) {
    // The store's cloneVoice() throws if no encoder is loaded, so this must come first. After the
    // first successful load it returns at once.
    store_.loadMimiEncoderIfNeeded();
    return store_.cloneVoice(recording);
}

PocketTtsVoiceData PocketTtsManager::cloneVoice(std::span<const float> samples) {
    store_.loadMimiEncoderIfNeeded();
    return store_.cloneVoice(samples);
}

PocketTtsVoiceData PocketTtsManager::cloneVoiceToFile(const std::filesystem::path& recording,
                                                      const std::filesystem::path& destination) {
    auto voice = cloneVoice(recording);
    // Saved before returning, so if saving throws the caller gets no voice data either.
    PocketTtsVoiceCloner::saveVoice(voice, destination);
    return voice;
}

void PocketTtsManager::saveClonedVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& destination) {
    PocketTtsVoiceCloner::saveVoice(voice, destination);
}

PocketTtsVoiceData PocketTtsManager::loadClonedVoice(const std::filesystem::path& source) {
    return PocketTtsVoiceCloner::loadVoice(source);
}

}  // namespace ombrisonic
