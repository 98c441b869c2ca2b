#pragma once
// Log-mel chunks for the Nemotron 3 model: up to chunkLeftContext encoder frames of
// left context, chunkLen core frames, up to chunkRightContext frames of look-ahead,
// zero-padded to chunkMelFrames. Streamed in pieces or cut from a whole recording.

#include "ombrisonic/diarization/nemotron3/Nemotron3Config.h"
#include "ombrisonic/foundation/AudioMelSpectrogram.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

struct Nemotron3Chunk {
    std::vector<float> features;  // chunkMelFrames × melFeatures, frame-major
    std::int64_t length = 0;       // valid mel frames
    std::int64_t leftOffset = 0;   // mel frames of left context
    std::int64_t rightOffset = 0;  // mel frames of look-ahead
};

// Not synchronised: one owner at a time.
class Nemotron3StreamingFrontend {
public:
    explicit Nemotron3StreamingFrontend(Nemotron3Config config);

    void appendAudio(std::span<const float> samples);
    // Without flush a chunk needs its whole look-ahead; with flush the rest comes out.
    std::optional<Nemotron3Chunk> nextChunk(bool flush);
    void computeMel(bool flush);
    void reset();

    std::int64_t samplesReceived() const { return samplesReceived_; }
    std::int64_t melFramesComputed() const { return melFramesComputed_; }
    std::int64_t bufferedSamples() const { return static_cast<std::int64_t>(audio_.size()); }

private:
    Nemotron3Config config_;
    AudioMelSpectrogram mel_;
    float preemph_ = 0.97F;
    std::vector<float> audio_;
    std::int64_t audioStart_ = 0;
    std::int64_t samplesReceived_ = 0;
    std::vector<float> melCache_;
    std::int64_t melCacheStart_ = 0;
    std::int64_t melFramesComputed_ = 0;
    std::int64_t nextCoreMel_ = 0;
};

class Nemotron3FeatureLoader {
public:
    Nemotron3FeatureLoader(const Nemotron3Config& config, std::vector<float> featSeq, std::int64_t featLength,
                           std::int64_t featSeqLength);
    std::optional<Nemotron3Chunk> next();

private:
    std::int64_t lcMel_;
    std::int64_t rcMel_;
    std::int64_t coreMel_;
    std::int64_t melFeatures_;
    std::int64_t capacityMel_;
    std::vector<float> featSeq_;
    std::int64_t featLength_;
    std::int64_t featSeqLength_;
    std::int64_t startFeat_ = 0;
};

// The mel settings of both: pre-emphasis is applied by the caller (0 here).
AudioMelSpectrogram::Options nemotron3MelOptions();

}  // namespace ombrisonic
