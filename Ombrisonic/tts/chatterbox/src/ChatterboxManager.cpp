/*
 * Holds one shared model set and runs synthesis passes on it, loading the models on demand. Each
 * call to synthesize builds its own synthesizer, so the loaded set is the state that calls have in
 * common.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxManager.h"

#include "ChatterboxTimingLine.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/chatterbox/ChatterboxError.h"
#include "ombrisonic/tts/chatterbox/ChatterboxSynthesizer.h"

namespace ombrisonic {

namespace {

const AppLogger& chatterboxManagerLogger() {
    static const AppLogger logger("ChatterboxManager");
    return logger;
}

}  // namespace

bool ChatterboxManager::isLoaded() const { return models_.loaded() != nullptr; }

void ChatterboxManager::initialize(const ProgressHandler& progressHandler, std::stop_token stop) {
    const bool loadedNow =
        models_.loadOnce([&] { return ChatterboxModels::load(std::nullopt, progressHandler, stop, geometry_); });
    // The ready line is logged just for the call in which loadOnce reports a load.
    if (!loadedNow) return;
    chatterboxManagerLogger().info("Chatterbox Multilingual models ready");
}

ChatterboxManager::Audio ChatterboxManager::synthesize(std::string_view text, std::string_view language,
                                                       float cfgWeight, float temperature, float repetitionPenalty,
                                                       float minP, float topP, std::uint64_t seed,
                                                       std::stop_token stop) {
    // A load started from here has no progress handler but takes the caller's stop token, so it
    // can be cancelled like the pass itself.
    const auto models = models_.loadedAfter([&] { initialize({}, stop); });
    if (!models) throw ChatterboxError::processingFailed("models unavailable");

    // The seed changes place here, from near the end to third; the floats keep their order.
    auto result = ChatterboxSynthesizer(*models).synthesize(text, language, seed, cfgWeight, temperature,
                                                            repetitionPenalty, minP, topP, stop);
    // Logged before the samples are moved out, while the result is still whole.
    chatterboxManagerLogger().info(chatterboxTimingLine(result));
    return {std::move(result.samples), ChatterboxConstants::sampleRate};
}

}  // namespace ombrisonic
