#pragma once
// Log-mel chunk windows of a whole recording for the streaming Sortformer:
// cores of chunkLen model frames with up to the configured left and right context.

#include "ombrisonic/diarization/sortformer/SortformerConfig.h"
#include "ombrisonic/foundation/AudioMelSpectrogram.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

struct SortformerChunkWindow {
    std::vector<float> features;  // frame-major, melFeatures per frame
    std::int64_t chunkLength = 0;  // frames in the window
    std::int64_t leftOffset = 0;   // left-context frames included
    std::int64_t rightOffset = 0;  // right-context frames included
};

// The mel settings both front ends use (non-periodic Hann, additive floor, no pad-to).
AudioMelSpectrogram::Options sortformerMelOptions();

class SortformerFeatureLoader {
public:
    SortformerFeatureLoader(const SortformerConfig& config, std::span<const float> audio);

    // The next window; nothing once every core has been handed out.
    std::optional<SortformerChunkWindow> next();

    std::int64_t numChunks() const { return numChunks_; }
    std::int64_t featLength() const { return featLength_; }

private:
    std::int64_t numChunks_ = 0;
    std::int64_t lc_ = 0;
    std::int64_t rc_ = 0;
    std::int64_t chunkLen_ = 0;
    std::int64_t melFeatures_ = 128;
    std::vector<float> featSeq_;
    std::int64_t featLength_ = 0;
    std::int64_t featSeqLength_ = 0;
    std::int64_t startFeat_ = 0;
    std::int64_t endFeat_ = 0;
};

}  // namespace ombrisonic
