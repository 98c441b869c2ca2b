/*
 * Keeps one lazily loaded Nano model set and turns text into samples with it. initialize loads the
 * set through models_, and synthesize falls back on the same path, so calling initialize first is
 * optional. Each synthesis builds a short-lived synthesizer around the held set, logs its timings
 * and hands back the samples with their rate.
 */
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

bool ChatterboxNanoManager::isLoaded() const { return models_.loaded() != nullptr; }

void ChatterboxNanoManager::initialize(const ProgressHandler& progressHandler, std::stop_token stop) {
    // loadOnce reports whether this call did the loading, so the ready message is not logged again
    // for a set already held.
    const bool loadedNow = models_.loadOnce(
        [&] { return ChatterboxNanoModels::load(std::nullopt, capacity_, progressHandler, stop, geometry_); });
    if (!loadedNow) return;
    chatterboxNanoManagerLogger().info("Chatterbox Nano models ready (" + std::string(rawValue(capacity_)) +
                                       " capacity)");
}

ChatterboxNanoManager::Audio ChatterboxNanoManager::synthesize(std::string_view text, float temperature,
                                                               std::int64_t topK, float topP,
                                                               float repetitionPenalty, std::uint64_t seed,
                                                               std::stop_token stop) {
    // The on-demand load has an empty progress handler but keeps the caller's stop token.
    const auto models = models_.loadedAfter([&] { initialize({}, stop); });
    if (!models) throw ChatterboxError::processingFailed("models unavailable");

    // The argument order differs from this method's own: topK and seed come before temperature.
    // Numeric conversions are implicit, so a swapped pair would still compile.
    auto result = ChatterboxNanoSynthesizer(*models).synthesize(text, topK, seed, temperature, topP,
                                                                repetitionPenalty, stop);
    chatterboxNanoManagerLogger().info(chatterboxTimingLine(result));
    return {std::move(result.samples), ChatterboxNanoConstants::sampleRate};
}

}  // namespace ombrisonic
