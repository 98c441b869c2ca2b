/*
 * Loads a model pack and turns text into audio with it. load publishes a complete pack under
 * mutex_, and makeSession takes a shared hold on it, builds a fresh engine, fetches the voice
 * state and starts a session. The synthesis methods are layered on that: streaming hands out the
 * session, samples drain it, and WAV and file output wrap the samples. The mutex also guards the
 * default voice, the load counter and the voice cache, and is not held during slow model work.
 * Synthesis before a successful load throws.
 */
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallManager.h"

#include "ombrisonic/download/AssetDownloader.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioWAV.h"
#include "ombrisonic/tts/frontend/AudioPostProcessor.h"
#include "ombrisonic/tts/frontend/TreskoTextNormalizer.h"
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallDownloader.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace ombrisonic {

namespace {

constexpr double smallManagerSampleRate = 24000.0;

const AppLogger& smallManagerLogger() {
    static const AppLogger logger("PocketTtsSmallManager");
    return logger;
}

// A given seed is used as is, including 0. Otherwise two random draws are combined, one of them
// shifted into the upper 32 bits.
std::uint64_t smallManagerSeed(std::optional<std::uint64_t> seed) {
    if (seed) return *seed;
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

double smallManagerSecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The qualified ombrisonic::defaultVoice picks the namespace function, since the plain name means
// the parameter here. An empty string still counts as a given voice.
PocketTtsSmallManager::PocketTtsSmallManager(PocketTtsSmallModel model, std::optional<std::string> defaultVoice,
                                             platform::ml::ComputeUnits computeUnits,
                                             PocketTtsSmallMimiPrecision mimiPrecision)
    : model_(model),
      computeUnits_(computeUnits),
      mimiPrecision_(mimiPrecision),
      defaultVoice_(defaultVoice ? std::move(*defaultVoice) : std::string(ombrisonic::defaultVoice(model))) {}

// Returns a copy, because another thread may replace the string once the lock is released.
std::string PocketTtsSmallManager::defaultVoice() const {
    const std::scoped_lock lock(mutex_);
    return defaultVoice_;
}

void PocketTtsSmallManager::setDefaultVoice(std::string voice) {
    const std::scoped_lock lock(mutex_);
    defaultVoice_ = std::move(voice);
}

bool PocketTtsSmallManager::isInitialized() const {
    const std::scoped_lock lock(mutex_);
    return loaded_ != nullptr;
}

std::optional<PocketTtsSmallArch> PocketTtsSmallManager::arch() const {
    const std::scoped_lock lock(mutex_);
    if (!loaded_) return std::nullopt;
    return loaded_->constants->arch;
}

// If either step throws, a pack loaded earlier stays in use, because load swaps only at its end.
void PocketTtsSmallManager::initialize(const std::optional<std::filesystem::path>& directory,
                                       const ProgressHandler& progressHandler) {
    load(PocketTtsSmallDownloader::ensurePack(model_, directory, progressHandler));
}

// Reading and model loading run without the lock, so other calls keep working with the previous
// pack until the swap. Sessions being built on the old pack hold their own shared pointer to it.
void PocketTtsSmallManager::load(const std::filesystem::path& packFolder) {
    auto constants = std::make_shared<const PocketTtsSmallConstants>(PocketTtsSmallConstants::load(packFolder));
    // Started after the constants are read, so the logged time covers the models but not the
    // constants.
    const auto start = std::chrono::steady_clock::now();
    auto loaded = std::make_shared<Loaded>();
    loaded->models = PocketTtsSmallModels::load(packFolder, computeUnits_, mimiPrecision_);
    // Copied rather than moved, because the log line below still reads constants after loaded has
    // been moved away.
    loaded->constants = constants;
    loaded->packDirectory = packFolder;
    {
        const std::scoped_lock lock(mutex_);
        // The counter, the pack and the emptied cache must change under one lock. voiceSnapshot
        // compares generation with loads_ to tell whether the cache belongs to its pack.
        loaded->generation = ++loads_;
        loaded_ = std::move(loaded);
        voiceCache_.clear();
    }
    smallManagerLogger().info(fmt::format("Loaded PocketTTS {} ({}-d, {}L, mimi {}) in {:.2f}s", rawValue(model_),
                                          constants->arch.dModel, constants->arch.numLayers,
                                          mimiPrecision_ == PocketTtsSmallMimiPrecision::fp16Fused ? "fp16-fused" : "fp32",
                                          smallManagerSecondsSince(start)));
}

// Handing out a shared pointer keeps the pack alive for the caller even if load replaces it right
// after the lock is released.
std::shared_ptr<const PocketTtsSmallManager::Loaded> PocketTtsSmallManager::requireLoaded() const {
    const std::scoped_lock lock(mutex_);
    if (!loaded_) throw PocketTTSError::modelNotFound("PocketTTS small model not initialized");
    return loaded_;
}

std::vector<std::string> PocketTtsSmallManager::availableVoices() const {
    return requireLoaded()->constants->voiceNames();
}

// Returns the cached state for a voice or builds it with the given engine. Building can change
// that engine's cache, so it must not be one that a running session uses; makeSession passes a new
// one.
PocketTtsSmallManager::Snapshot PocketTtsSmallManager::voiceSnapshot(const Loaded& loaded, PocketTtsSmallEngine& engine,
                                                                     const std::string& voice) {
    {
        const std::scoped_lock lock(mutex_);
        // A caller still holding generation 1 when loads_ is 2 skips the cache, whose entries
        // belong to the newer pack.
        if (loaded.generation == loads_) {
            if (const auto it = voiceCache_.find(voice); it != voiceCache_.end()) return it->second;
        }
    }
    // Read and conditioned outside the lock, on this session's own engine.
    const auto& constants = *loaded.constants;
    Snapshot snapshot;
    if (constants.hasKVSnapshot(voice)) {
        snapshot = std::make_shared<const PocketTtsStateEngine::Fp16Snapshot>(
            engine.voiceSnapshot(constants.loadVoice(voice)));
    } else {
        const auto conditioning = constants.loadVoiceConditioning(voice);
        // The reset has to precede condition, and the snapshot has to follow it, so that the saved
        // state comes from this voice's rows alone.
        engine.resetKVCache();
        engine.condition(conditioning.rows, conditioning.count);
        snapshot = std::make_shared<const PocketTtsStateEngine::Fp16Snapshot>(engine.snapshot());
    }
    // Two threads may build the same voice at once. emplace keeps the first entry, and each thread
    // returns the snapshot it built.
    const std::scoped_lock lock(mutex_);
    // A pack loaded meanwhile starts its own cache.
    if (loaded.generation == loads_) voiceCache_.emplace(voice, snapshot);
    return snapshot;
}

// Both the engine and the constants come from the one pack fetched at the top, so a concurrent
// load cannot mix two packs in a session.
std::unique_ptr<PocketTtsSmallSession> PocketTtsSmallManager::makeSession(const std::optional<std::string>& voice,
                                                                          std::optional<float> temperature,
                                                                          std::optional<std::uint64_t> seed) {
    const auto loaded = requireLoaded();
    auto engine = std::make_unique<PocketTtsSmallEngine>(loaded->models, loaded->constants);
    const auto name = voice ? *voice : defaultVoice();
    // Needs the engine, so it has to run before the engine is moved into setup.
    auto snapshot = voiceSnapshot(*loaded, *engine, name);
    PocketTtsSmallSession::Setup setup;
    setup.engine = std::move(engine);
    setup.constants = loaded->constants;
    // Guards the integer cast below, which is undefined for NaN or values out of range. The finite
    // test is needed for NaN, since NaN > 1.0e9 is false.
    if (!std::isfinite(snapshot->position) || std::fabs(snapshot->position) > 1.0e9F) {
        throw PocketTTSError::processingFailed("PocketTTS small: voice " + name + " has no valid cache position");
    }
    // Read before snapshot is moved on the next line. A position of 125.0 becomes 125.
    setup.voicePosition = static_cast<std::int64_t>(std::trunc(snapshot->position));
    setup.voiceSnapshot = std::move(snapshot);
    setup.temperature = temperature.value_or(loaded->constants->arch.temperature);
    setup.seed = smallManagerSeed(seed);
    // For other models textNormalizer keeps the value that Setup gives it.
    if (model_ == PocketTtsSmallModel::tresko31m) setup.textNormalizer = &TreskoTextNormalizer::normalize;
    auto session = std::make_unique<PocketTtsSmallSession>(std::move(setup));
    session->start();
    return session;
}

// The whole text and the finish call go in before the caller gets the session, so the caller only
// has to pull frames.
std::unique_ptr<PocketTtsSmallSession> PocketTtsSmallManager::synthesizeStreaming(
    const std::string& text, const std::optional<std::string>& voice, std::optional<float> temperature,
    std::optional<std::uint64_t> seed) {
    auto session = makeSession(voice, temperature, seed);
    session->enqueue(text);
    session->finish();
    return session;
}

std::vector<float> PocketTtsSmallManager::synthesizeSamples(const std::string& text,
                                                            const std::optional<std::string>& voice,
                                                            std::optional<float> temperature,
                                                            std::optional<std::uint64_t> seed, bool deEss) {
    // Taken before the session is made, so the logged time includes engine setup and any voice
    // conditioning.
    const auto start = std::chrono::steady_clock::now();
    const auto session = synthesizeStreaming(text, voice, temperature, seed);
    std::vector<float> samples;
    std::int64_t frames = 0;
    while (auto frame = session->nextFrame()) {
        samples.insert(samples.end(), frame->samples.begin(), frame->samples.end());
        ++frames;
    }
    // Works on the joined samples, after the last frame, so streaming callers get audio without
    // this step.
    if (deEss) AudioPostProcessor::applyTtsPostProcessing(samples, static_cast<float>(smallManagerSampleRate), -3.0F, false);
    const double audioSeconds = static_cast<double>(samples.size()) / smallManagerSampleRate;
    const double elapsed = smallManagerSecondsSince(start);
    // With 48000 samples made in 500 ms this logs 2.00s of audio and an RTFx of 4.0. The lower
    // bound on elapsed prevents a division by zero.
    smallManagerLogger().info(fmt::format("{}: {} frames, {:.2f}s audio in {:.0f}ms (RTFx {:.1f})", rawValue(model_),
                                          frames, audioSeconds, elapsed * 1000.0,
                                          audioSeconds / std::max(elapsed, 0.000001)));
    return samples;
}

std::vector<std::uint8_t> PocketTtsSmallManager::synthesize(const std::string& text,
                                                            const std::optional<std::string>& voice,
                                                            std::optional<float> temperature,
                                                            std::optional<std::uint64_t> seed, bool deEss) {
    return AudioWAV::data(synthesizeSamples(text, voice, temperature, seed, deEss), smallManagerSampleRate, true);
}

// Post-processing is always on here, unlike in synthesize, where the caller chooses.
void PocketTtsSmallManager::synthesizeToFile(const std::string& text, const std::filesystem::path& output,
                                             const std::optional<std::string>& voice, std::optional<float> temperature,
                                             std::optional<std::uint64_t> seed) {
    // Synthesis completes before the output path is touched, so an error in it leaves an existing
    // file as it was.
    const auto audio = synthesize(text, voice, temperature, seed, true);
    // Temporary file, then rename: a failed write keeps the old file.
    AssetDownloader::defaultDataWriter(std::string(audio.begin(), audio.end()), output);
}

}  // namespace ombrisonic
