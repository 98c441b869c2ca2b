#pragma once
// The Nano engine's entry for one output capacity: loads the model set once,
// on first use, and turns text into 24 kHz mono samples. Thread-safe: a first
// load runs under a lock (a second caller waits for it); passes then run side
// by side on the read-only set, each with its own state and generator.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/tts/chatterbox/ChatterboxConstants.h"
#include "ombrisonic/tts/chatterbox/ChatterboxModelSlot.h"
#include "ombrisonic/tts/chatterbox/ChatterboxNanoModels.h"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string_view>
#include <vector>

namespace ombrisonic {

class ChatterboxNanoManager {
public:
    struct Audio {
        std::vector<float> samples;
        std::int64_t sampleRate = ChatterboxNanoConstants::sampleRate;
    };

    // Loads nothing. The geometry is the real one outside tests.
    explicit ChatterboxNanoManager(ChatterboxNanoOutputCapacity capacity,
                                   ChatterboxGeometry geometry = ChatterboxGeometry::nano())
        : capacity_(capacity), geometry_(geometry) {}

    void initialize(const ProgressHandler& progressHandler = {}, std::stop_token stop = {});

    // Loads first when needed. Failures of the load and the pass pass through;
    // a stop request between tokens ends the pass with platform::CancellationError.
    Audio synthesize(std::string_view text, float temperature, std::int64_t topK, float topP,
                     float repetitionPenalty, std::uint64_t seed, std::stop_token stop = {});

    ChatterboxNanoOutputCapacity outputCapacity() const noexcept { return capacity_; }
    bool isLoaded() const;

private:
    ChatterboxNanoOutputCapacity capacity_;
    ChatterboxGeometry geometry_;
    ChatterboxModelSlot<ChatterboxNanoModels> models_;
};

}  // namespace ombrisonic
