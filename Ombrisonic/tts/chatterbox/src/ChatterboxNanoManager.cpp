#include "ombrisonic/tts/chatterbox/ChatterboxNanoManager.h"

#include "ChatterboxTimingLine.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/chatterbox/ChatterboxError.h"
#include "ombrisonic/tts/chatterbox/ChatterboxNanoSynthesizer.h"

#include <string>

namespace ombrisonic {

namespace {

const AppLogger& chatterboxNanoManagerLogger() {
    static const AppLogger logger("ChatterboxNanoManager");
    return logger;
}

}  // namespace

std::shared_ptr<const ChatterboxNanoModels> ChatterboxNanoManager::loadedModels() const {
    std::lock_guard lock(modelsMutex_);
    return models_;
}

bool ChatterboxNanoManager::isLoaded() const { return loadedModels() != nullptr; }

void ChatterboxNanoManager::initialize(const ProgressHandler& progressHandler, std::stop_token stop) {
    std::lock_guard load(loadMutex_);
    if (loadedModels()) return;
    auto models = std::make_shared<const ChatterboxNanoModels>(
        ChatterboxNanoModels::load(std::nullopt, capacity_, progressHandler, stop, geometry_));
    {
        std::lock_guard lock(modelsMutex_);
        models_ = std::move(models);
    }
    chatterboxNanoManagerLogger().info("Chatterbox Nano models ready (" + std::string(rawValue(capacity_)) +
                                       " capacity)");
}

ChatterboxNanoManager::Audio ChatterboxNanoManager::synthesize(std::string_view text, float temperature,
                                                               std::int64_t topK, float topP,
                                                               float repetitionPenalty, std::uint64_t seed,
                                                               std::stop_token stop) {
    auto models = loadedModels();
    if (!models) {
        initialize({}, stop);
        models = loadedModels();
    }
    if (!models) throw ChatterboxError::processingFailed("models unavailable");

    auto result = ChatterboxNanoSynthesizer(*models).synthesize(text, topK, seed, temperature, topP,
                                                                repetitionPenalty, stop);
    chatterboxNanoManagerLogger().info(chatterboxTimingLine(result.samples.size(), result.speechTokenCount,
                                                            result.prefillSeconds, result.decodeSeconds,
                                                            result.sampledTokenCount, result.flowSeconds,
                                                            result.vocoderSeconds));
    return {std::move(result.samples), ChatterboxNanoConstants::sampleRate};
}

}  // namespace ombrisonic
