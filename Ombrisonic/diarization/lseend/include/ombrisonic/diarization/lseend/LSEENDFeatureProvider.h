#pragma once
// The LS-EEND front end: audio in pieces of any length becomes overlapping chunks
// of running-mean-normalised log-mel frames with context, one model input per chunk.

#include "ombrisonic/diarization/lseend/LSEENDModel.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/AudioMelSpectrogram.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

// Overlapping chunks over a float queue; counts are in floats.
struct StreamingChunkQueue {
    std::int64_t stride = 1;
    std::int64_t contextFloats = 0;
    std::int64_t chunkFloats = 0;
    std::int64_t paddedChunkFloats = 0;
    std::int64_t leftContextFloats = 0;
    std::int64_t head = 0;
    std::vector<float> buffer;

    StreamingChunkQueue(std::int64_t chunkLength, std::int64_t leftContextLength, std::int64_t rightContextLength,
                        std::int64_t floatsPerStep);

    void append(std::span<const float> values);
    void appendRepeating(std::int64_t count, float value);
    std::optional<std::span<const float>> popNextChunk();
    std::optional<std::span<const float>> popAllChunks();
    std::int64_t unreadFloats() const { return static_cast<std::int64_t>(buffer.size()) - head; }
    std::int64_t readyChunks() const;
    bool hasChunk() const { return unreadFloats() >= paddedChunkFloats; }
    bool isEmpty() const { return buffer.empty(); }
    void reset();

private:
    void makeRoom(std::int64_t more);
};

// Thread-safe: one lock for every operation. The returned input is shared: finish
// its prediction before asking for the next chunk.
class LSEENDFeatureProvider {
public:
    struct Snapshot {
        LSEENDState state;
        StreamingChunkQueue melQueue;
        StreamingChunkQueue audioQueue;
        std::vector<float> cmnMean;
        std::int64_t cmnCount = 0;
        std::int64_t decoderMaskEnd = 0;
    };

    // Throws initializationFailed for metadata whose flush length is negative.
    explicit LSEENDFeatureProvider(const LSEENDMetadata& metadata,
                                   std::optional<Snapshot> restoringFrom = std::nullopt);

    void enqueueAudio(std::span<const float> samples, std::optional<double> sampleRate = std::nullopt,
                      bool eagerPreprocessing = false);
    std::int64_t enqueueAudioFile(const std::filesystem::path& path);
    void drainRightContextWithSilence(bool flush);
    LSEENDInput* emitNextChunk();
    Snapshot takeSnapshot() const;
    void rollback(const Snapshot& snapshot, bool keepingState);
    void reset();
    std::int64_t readyChunks() const;

    std::int64_t flushSampleCount() const { return flushSampleCount_; }
    std::int64_t unreadAudioFloats() const;

private:
    void preprocessPendingAudio();

    mutable std::mutex lock_;
    LSEENDMetadata metadata_;
    AudioMelSpectrogram melSpectrogram_;
    AudioConverter converter_;
    std::unique_ptr<LSEENDInput> input_;
    StreamingChunkQueue melQueue_;
    StreamingChunkQueue audioQueue_;
    std::vector<float> cmnMean_;
    std::int64_t cmnCount_ = 0;
    std::int64_t decoderMaskEnd_ = 0;
    std::vector<float> decoderMask_;
    std::int64_t flushSampleCount_ = 0;
};

}  // namespace ombrisonic
