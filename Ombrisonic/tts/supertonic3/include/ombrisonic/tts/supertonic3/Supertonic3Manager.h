#pragma once
// The public entry of the Supertonic-3 engine: text in one of 32 languages
// and a voice style -> mono samples at the configured rate (44.1 kHz by
// default), chunk by chunk with silences between chunks.
//
// Thread-safe: the fields sit behind one mutex that is never held across a
// download, a model load or a prediction. A cleanup() during a synthesis makes
// its next model stage fail with notInitialized.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/supertonic3/Supertonic3Types.h"
#include "platform/ml/ComputeUnits.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace ombrisonic {

class Supertonic3ModelStore;
class Supertonic3Synthesizer;

class Supertonic3Manager {
public:
    struct Result {
        std::vector<float> samples;
        // Seconds: the predicted chunk durations plus the silences between chunks.
        float duration = 0.0f;
    };

    Supertonic3Manager(std::optional<std::filesystem::path> directory, platform::ml::ComputeUnits computeUnits,
                       Supertonic3VectorEstimator vectorEstimator = Supertonic3VectorEstimator::defaultValue());
    ~Supertonic3Manager();
    Supertonic3Manager(const Supertonic3Manager&) = delete;
    Supertonic3Manager& operator=(const Supertonic3Manager&) = delete;

    // A manager made with these values and initialized; its error otherwise.
    static std::unique_ptr<Supertonic3Manager> downloadAndCreate(
        std::optional<std::filesystem::path> cacheDirectory, platform::ml::ComputeUnits computeUnits,
        Supertonic3VectorEstimator vectorEstimator = Supertonic3VectorEstimator::defaultValue());

    bool isAvailable() const;
    // Loads a new store (errors pass through) and "unicode_indexer.json"
    // (unicodeIndexerLoadFailed); nothing when ready.
    void initialize();
    // maxChunkLength absent: the language's default for the estimator.
    // Throws notInitialized, emptyText, and the chunks' errors (no partial audio).
    Result synthesize(std::string_view text, std::string_view language, const Supertonic3VoiceStyle& style,
                      std::int64_t totalSteps = Supertonic3Constants::defaultTotalSteps,
                      float speed = Supertonic3Constants::defaultSpeed,
                      float silenceDuration = Supertonic3Constants::defaultSilenceDuration,
                      std::optional<std::int64_t> maxChunkLength = std::nullopt);
    // Unloads the models; never fails.
    void cleanup();

private:
    const AppLogger logger_{"Supertonic3Manager"};
    const std::optional<std::filesystem::path> directory_;
    const platform::ml::ComputeUnits computeUnits_;
    const Supertonic3VectorEstimator vectorEstimatorOption_;
    mutable std::mutex mutex_;
    std::shared_ptr<Supertonic3ModelStore> store_;
    std::shared_ptr<const Supertonic3Synthesizer> synthesizer_;
};

}  // namespace ombrisonic
