#pragma once
// Process-wide switches of the multilingual engine, read from the environment
// once (thread-safe) and fixed afterwards; tests reset them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ombrisonic {

struct NemotronMultilingualSettings {
    float rescueRmsThreshold = 0.0025f;   // OMBRISONIC_RESCUE_RMS_THRESHOLD
    bool blankRescueEnabled = true;       // OMBRISONIC_DISABLE_BLANK_RESCUE
    float vadRmsThreshold = 0;            // OMBRISONIC_VAD_RMS_THRESHOLD; 0 is off
    int vadHangoverChunks = 2;            // OMBRISONIC_VAD_HANGOVER_CHUNKS

    bool rescueActive() const { return blankRescueEnabled && rescueRmsThreshold > 0; }

    // Parsing of each value (absent: nothing given).
    static float parseRescueRmsThreshold(const std::optional<std::string>& value);
    static bool parseBlankRescueEnabled(const std::optional<std::string>& value);
    static float parseVadRmsThreshold(const std::optional<std::string>& value);
    static int parseVadHangoverChunks(const std::optional<std::string>& value);

    // Read at the first call.
    static NemotronMultilingualSettings current();
    // Tests only: the next current() reads the environment again.
    static void resetForTesting();
};

// Skips quiet chunks once `hangover` of them came in a row; off at threshold 0.
// Its counters outlive streams: only a new engine starts them at 0.
struct NemotronEnergyGate {
    float threshold = 0;
    int hangover = 2;
    int consecutiveLowChunks = 0;
    int skipCount = 0;

    static bool isQuiet(std::span<const float> samples, float threshold);
    // True when this chunk is not to be decoded; counts it.
    bool shouldSkip(std::span<const float> samples);
};

}  // namespace ombrisonic
