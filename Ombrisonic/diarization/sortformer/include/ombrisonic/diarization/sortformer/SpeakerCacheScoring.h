#pragma once
// The score-and-select steps a speaker cache is compressed with, shared by the
// streaming diarizers that keep one. Scores are frame-major, `speakers` per frame.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic::SpeakerCacheScoring {

// Frames at or below 0.5 lose their score; once a speaker has minPositiveCount frames
// above 0.5 with a positive score, its frames with a non-positive score lose theirs too.
void disableLowScores(std::span<const float> preds, std::vector<float>& scores, std::int64_t frames,
                      std::int64_t speakers, std::int64_t minPositiveCount);

// Per speaker, adds boost to its k best finite scores (earlier frame first on ties).
void boostTopKScores(std::vector<float>& scores, std::int64_t frames, std::int64_t speakers, std::int64_t k,
                     float boost);

// The capacity best (speaker, frame) entries ordered by speaker then frame: a frame
// number, or nothing for an empty slot or a frame at or past validFrames (silence).
std::vector<std::optional<std::int64_t>> topKIndices(const std::vector<float>& scores, std::int64_t frames,
                                                     std::int64_t speakers, std::int64_t capacity,
                                                     std::int64_t validFrames, std::int64_t maxIndex);

struct GatheredSpeakerCache {
    std::vector<float> embeddings;   // positions × dims
    std::vector<float> predictions;  // positions × speakers
};

// The rows topKIndices picked: a frame's embedding and predictions, or silence
// with zero predictions for an empty position. embeddingCapacity is reserved.
GatheredSpeakerCache gatherCache(const std::vector<std::optional<std::int64_t>>& positions,
                                 std::span<const float> embeddings, std::span<const float> predictions,
                                 std::span<const float> silence, std::int64_t dims, std::int64_t speakers,
                                 std::size_t embeddingCapacity);

}  // namespace ombrisonic::SpeakerCacheScoring
