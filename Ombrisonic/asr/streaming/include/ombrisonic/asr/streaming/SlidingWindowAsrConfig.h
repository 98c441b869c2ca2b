#pragma once
// Timing and confirmation settings of the sliding-window streaming recognizer.
// Plain immutable value; safe to share between threads.

#include "ombrisonic/asr/ASRConfig.h"
#include "ombrisonic/asr/TdtConfig.h"
#include "ombrisonic/foundation/Language.h"

#include <cstdint>
#include <optional>

namespace ombrisonic {

struct SlidingWindowAsrConfig {
    // The largest window the batch recognizer takes: 15 s at 16 kHz.
    static constexpr std::int64_t maxWindowSamples = 240'000;

    double chunkSeconds = 11.0;            // new audio per window; the window loop advances by it
    double hypothesisChunkSeconds = 2.0;   // carried only
    double leftContextSeconds = 2.0;
    double rightContextSeconds = 2.0;
    double minContextForConfirmation = 10.0;  // seconds received in total before any confirmation
    double confirmationThreshold = 0.85;      // window confidence needed for confirmation
    std::optional<TdtConfig> tdtConfig;       // absent: the recognizer's defaults
    std::optional<Language> language;         // hint handed to every window

    static const SlidingWindowAsrConfig& defaultConfig();
    static const SlidingWindowAsrConfig& streaming();
    // Chunk of `chunkDuration` seconds with 2 s contexts, 10 s minimum context and
    // a hypothesis chunk of min(chunk / 2, 1). Nothing is validated here.
    static SlidingWindowAsrConfig custom(double chunkDuration, double confirmationThreshold);

    SlidingWindowAsrConfig applying(const TdtConfig& config) const;
    // Replaces the language; nothing clears it.
    SlidingWindowAsrConfig applying(std::optional<Language> newLanguage) const;

    // Left, chunk and right times 16,000, each truncated, then summed. Only
    // meaningful for values validate() accepts.
    std::int64_t windowSamples() const;
    // Throws SlidingWindowAsrError(invalidConfiguration) for a window above
    // 240,000 samples, and for seconds that are not finite, negative or too
    // large to count in samples (a chunk of 0 is rejected too: the window loop
    // would never advance).
    void validate() const;
    // The recognizer's defaults with this tdtConfig when present.
    ASRConfig asrConfig() const;

    bool operator==(const SlidingWindowAsrConfig&) const = default;
};

}  // namespace ombrisonic
