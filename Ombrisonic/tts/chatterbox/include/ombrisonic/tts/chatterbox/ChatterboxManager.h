#pragma once
// The multilingual engine's entry: loads the model set once, on first use,
// and turns text into 24 kHz mono samples. Thread-safe: a first load runs
// under a lock (a second caller waits for it); passes then run side by side
// on the read-only set, each with its own state and generator.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/tts/chatterbox/ChatterboxConstants.h"
#include "ombrisonic/tts/chatterbox/ChatterboxModelSlot.h"
#include "ombrisonic/tts/chatterbox/ChatterboxModels.h"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string_view>
#include <vector>

namespace ombrisonic {

class ChatterboxManager {
public:
    struct Audio {
        std::vector<float> samples;
        std::int64_t sampleRate = ChatterboxConstants::sampleRate;
    };

    // Loads nothing. The geometry is the real one outside tests.
    explicit ChatterboxManager(ChatterboxGeometry geometry = {}) : geometry_(geometry) {}

    // Loads the model set from the synthesis cache (downloading what is
    // missing) unless it is loaded. A failure leaves the manager without models.
    void initialize(const ProgressHandler& progressHandler = {}, std::stop_token stop = {});

    // Loads first when needed. Failures of the load and the pass pass through;
    // a stop request between tokens ends the pass with platform::CancellationError.
    Audio synthesize(std::string_view text, std::string_view language, float cfgWeight, float temperature,
                     float repetitionPenalty, float minP, float topP, std::uint64_t seed, std::stop_token stop = {});

    bool isLoaded() const;

private:
    ChatterboxGeometry geometry_;
    ChatterboxModelSlot<ChatterboxModels> models_;
};

}  // namespace ombrisonic
