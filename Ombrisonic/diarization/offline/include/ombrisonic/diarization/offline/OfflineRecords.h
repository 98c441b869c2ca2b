#pragma once
// The records passed between the stages of the whole-recording diarizer.
// Plain values; times are seconds.

#include "ombrisonic/diarization/offline/FlatMatrix.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ombrisonic {

class AudioSampleSource;

// The segmentation of the whole recording, window-major.
struct SegmentationOutput {
    std::vector<float> logProbs;        // [window][frame][class]
    std::vector<float> speakerWeights;  // [window][frame][local speaker]
    std::int64_t numChunks = 0;
    std::int64_t numFrames = 0;
    std::int64_t numSpeakers = 0;
    std::vector<double> chunkOffsets;  // start of every window
    double frameDuration = 0.0;
    std::int64_t numClasses = 0;  // columns of logProbs

    float logProb(std::int64_t chunk, std::int64_t frame, std::int64_t cls) const {
        return logProbs[static_cast<std::size_t>((chunk * numFrames + frame) * numClasses + cls)];
    }
    float speakerWeight(std::int64_t chunk, std::int64_t frame, std::int64_t speaker) const {
        return speakerWeights[static_cast<std::size_t>((chunk * numFrames + frame) * numSpeakers + speaker)];
    }
};

// One window of the segmentation.
struct SegmentationChunk {
    std::int64_t chunkIndex = 0;
    double chunkOffsetSeconds = 0.0;
    double frameDuration = 0.0;
    FlatMatrix<float> logProbs;        // [frame][class]
    FlatMatrix<float> speakerWeights;  // [frame][local speaker]
};

// The embedding of one local speaker of one window.
struct TimedEmbedding {
    std::int64_t chunkIndex = 0;
    std::int64_t speakerIndex = 0;
    std::int64_t startFrame = 0;  // first frame weighted above 0.001, 0 when none
    std::int64_t endFrame = 0;    // last such frame, inclusive; startFrame when none
    std::vector<float> frameWeights;
    double startTime = 0.0;  // chunk offset + startFrame × frame duration
    double endTime = 0.0;    // chunk offset + (endFrame + 1) × frame duration
    std::vector<float> embedding256;
    std::vector<double> rho128;
};

struct VBxOutput {
    static constexpr double activeClusterEpsilon = 1e-7;

    FlatMatrix<double> gamma;  // [embedding][cluster]
    std::vector<double> pi;
    std::vector<std::int64_t> hardClusters;  // the single row: one label per embedding
    FlatMatrix<double> centroids;            // [cluster][dimension]
    std::int64_t numClusters = 0;
    std::vector<double> elbos;
    bool wasAdjusted = false;
    std::optional<std::int64_t> originalClusterCount;

    // Entries of pi above activeClusterEpsilon; numClusters when pi is empty.
    std::int64_t activeClusterCount() const;
    // Distinct first-maximum columns of the gamma rows; activeClusterCount
    // when there are none.
    std::int64_t assignedClusterCount() const;
};

// What preparation hands to clustering. The source stays readable until
// clustering ends.
struct PreparedDiarization {
    std::shared_ptr<const AudioSampleSource> audioSource;
    SegmentationOutput segmentation;
    std::vector<TimedEmbedding> timedEmbeddings;
    double audioLoadingSeconds = 0.0;
    double segmentationSeconds = 0.0;
    double embeddingExtractionSeconds = 0.0;
    double prepareWallSeconds = 0.0;

    std::int64_t embeddingCount() const { return static_cast<std::int64_t>(timedEmbeddings.size()); }
};

}  // namespace ombrisonic
