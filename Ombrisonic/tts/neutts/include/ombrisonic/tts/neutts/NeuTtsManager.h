#pragma once
// The engine's public face: loads the model set once (on request or on first
// use) and runs one synthesis per call. Thread-safe: the first load runs under
// a load lock (a second caller waits for it); syntheses run unlocked on the
// read-only set, each with its own decode state.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/tts/neutts/NeuTtsConstants.h"
#include "ombrisonic/tts/neutts/NeuTtsModels.h"
#include "ombrisonic/tts/neutts/NeuTtsSynthesizer.h"

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

class NeuTtsManager {
public:
    struct Audio {
        std::vector<float> samples;
        std::int64_t sampleRate = NeuTtsConstants::sampleRate;
    };
    using Loader = std::function<NeuTtsModels(const ProgressHandler&, std::stop_token)>;

    // The default loader takes the synthesis cache's "Models" folder.
    NeuTtsManager();
    explicit NeuTtsManager(Loader loader);

    // Loads unless loaded; a failure leaves the manager unloaded.
    void initialize(const ProgressHandler& progressHandler = {}, std::stop_token stop = {});
    Audio synthesize(std::string_view text, std::string_view speaker = NeuTtsConstants::defaultSpeaker,
                     std::string_view emotion = NeuTtsConstants::defaultEmotion,
                     float temperature = NeuTtsConstants::temperature, std::int64_t topK = NeuTtsConstants::topK,
                     std::uint64_t seed = 0, std::stop_token stop = {});

    bool isLoaded() const;
    // "Synthesized 2.34s (117 codes): prefill 85ms, decode 23.6ms/token, codec 40ms".
    static std::string timingLine(std::size_t sampleCount, const NeuTtsSynthesizer::Result& result);

private:
    std::optional<NeuTtsModels> snapshot() const;

    Loader loader_;
    mutable std::mutex mutex_;
    std::mutex loadMutex_;
    std::optional<NeuTtsModels> models_;
};

}  // namespace ombrisonic
