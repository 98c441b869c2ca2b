/*
 * Keeps one loaded model set and runs syntheses on copies of it. loadMutex_ is held for a whole
 * load, while mutex_ covers only reading or replacing models_, so isLoaded and snapshot need not
 * wait for a load in progress. synthesize takes a snapshot, loads first if there is none, and
 * holds neither lock while it computes.
 */
#include "ombrisonic/tts/neutts/NeuTtsManager.h"

#include "ombrisonic/foundation/AppLogger.h"

#include <algorithm>
#include <cstdio>

namespace ombrisonic {

namespace {

const AppLogger& neuTtsManagerLogger() {
    static const AppLogger logger("NeuTtsManager");
    return logger;
}

}  // namespace

NeuTtsManager::NeuTtsManager()
    : NeuTtsManager([](const ProgressHandler& progress, std::stop_token stop) {
          return NeuTtsModels::load(std::nullopt, progress, stop);
      }) {}

NeuTtsManager::NeuTtsManager(Loader loader) : loader_(std::move(loader)) {}

std::optional<NeuTtsModels> NeuTtsManager::snapshot() const {
    std::lock_guard lock(mutex_);
    return models_;
}

bool NeuTtsManager::isLoaded() const {
    std::lock_guard lock(mutex_);
    return models_.has_value();
}

void NeuTtsManager::initialize(const ProgressHandler& progressHandler, std::stop_token stop) {
    if (isLoaded()) return;
    // One load at a time; a caller that waited finds the set loaded.
    std::lock_guard load(loadMutex_);
    if (isLoaded()) return;
    // If the loader throws, models_ stays empty and the load lock is released, so a later call
    // tries again.
    auto loaded = loader_(progressHandler, stop);
    {
        std::lock_guard lock(mutex_);
        models_ = std::move(loaded);
    }
    neuTtsManagerLogger().info("NeuTTS-2E models ready");
}

// 56160 samples give 56160 / 24000 = "2.34". Whole milliseconds are cut, not rounded: 0.0857 s
// prints as 85. A token count of 0 is raised to 1 to avoid dividing by zero.
std::string NeuTtsManager::timingLine(std::size_t sampleCount, const NeuTtsSynthesizer::Result& result) {
    char seconds[32];
    char perToken[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(sampleCount) / 24000.0);
    std::snprintf(perToken, sizeof perToken, "%.1f",
                  result.decodeSeconds * 1000.0 / static_cast<double>(std::max<std::int64_t>(result.tokenCount, 1)));
    return std::string("Synthesized ") + seconds + "s (" + std::to_string(result.codeCount) + " codes): prefill " +
           std::to_string(static_cast<std::int64_t>(result.prefillSeconds * 1000.0)) + "ms, decode " + perToken +
           "ms/token, codec " + std::to_string(static_cast<std::int64_t>(result.codecSeconds * 1000.0)) + "ms";
}

NeuTtsManager::Audio NeuTtsManager::synthesize(std::string_view text, std::string_view speaker,
                                               std::string_view emotion, float temperature, std::int64_t topK,
                                               std::uint64_t seed, std::stop_token stop) {
    auto models = snapshot();
    if (!models) {
        initialize({}, stop);
        // initialize either throws or leaves the set loaded, and models_ is not cleared
        // afterwards, so the second snapshot holds a value.
        models = snapshot();
    }
    const NeuTtsSynthesizer synthesizer(std::move(*models));
    auto result = synthesizer.synthesize(text, speaker, emotion, temperature, topK, seed, stop);
    // The sample count must be read before the next line moves the vector away.
    neuTtsManagerLogger().info(timingLine(result.samples.size(), result));
    return {std::move(result.samples), NeuTtsConstants::sampleRate};
}

}  // namespace ombrisonic
