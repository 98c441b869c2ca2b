/*
 * Maps each chunk-size case to one constant row of window, shift and frame numbers, which the
 * accessors read through a single lookup. The model repository is chosen by a separate switch, so
 * a new case needs an entry in both. The duration of one output frame is not stored but derived
 * from the row's shift and frame count.
 */
#include "ombrisonic/asr/streaming/StreamingChunkSize.h"

namespace ombrisonic {

namespace {

struct ChunkSizeRow {
    std::int64_t chunkSamples;
    std::int64_t durationMs;
    std::int64_t shiftSamples;
    std::int64_t melFrames;
    std::int64_t validOutputLen;
    std::int64_t preCacheSize;
    const char* subdirectory;
};

// The rows have static storage, so the returned reference stays valid. A shift smaller than the
// window makes windows overlap: ms320 reads 10,080 samples (630 ms at 16 kHz) but advances by
// 5,120 (320 ms), while ms1280 advances by its whole window.
const ChunkSizeRow& chunkSizeRow(StreamingChunkSize::Case value) {
    static constexpr ChunkSizeRow ms160{2560, 160, 1280, 17, 2, 16, "160ms"};
    static constexpr ChunkSizeRow ms320{10080, 630, 5120, 64, 4, 9, "320ms"};
    static constexpr ChunkSizeRow ms1280{20480, 1280, 20480, 129, 16, 16, "1280ms"};
    switch (value) {
    case StreamingChunkSize::Case::ms160: return ms160;
    case StreamingChunkSize::Case::ms320: return ms320;
    case StreamingChunkSize::Case::ms1280: break;
    }
    return ms1280;
}

}  // namespace

std::int64_t StreamingChunkSize::chunkSamples() const noexcept { return chunkSizeRow(case_).chunkSamples; }
std::int64_t StreamingChunkSize::durationMs() const noexcept { return chunkSizeRow(case_).durationMs; }
std::int64_t StreamingChunkSize::shiftSamples() const noexcept { return chunkSizeRow(case_).shiftSamples; }
std::int64_t StreamingChunkSize::melFrames() const noexcept { return chunkSizeRow(case_).melFrames; }
std::int64_t StreamingChunkSize::validOutputLen() const noexcept { return chunkSizeRow(case_).validOutputLen; }
std::int64_t StreamingChunkSize::preCacheSize() const noexcept { return chunkSizeRow(case_).preCacheSize; }
std::string StreamingChunkSize::modelSubdirectory() const { return chunkSizeRow(case_).subdirectory; }

Repo StreamingChunkSize::repo() const noexcept {
    switch (case_) {
    case Case::ms160: return Repo::parakeetEou160;
    case Case::ms320: return Repo::parakeetEou320;
    case Case::ms1280: break;
    }
    return Repo::parakeetEou1280;
}

std::int64_t StreamingChunkSize::frameDurationMs() const noexcept {
    // shift × 1,000 / (16,000 × frames), halves away from zero (all positive).
    const std::int64_t numerator = shiftSamples() * 1000;
    // For ms160 this gives 1,280,000 / 32,000 = 40 ms, for ms320 5,120,000 / 64,000 = 80 ms, and
    // for ms1280 20,480,000 / 256,000 = 80 ms.
    const std::int64_t denominator = 16000 * validOutputLen();
    return (2 * numerator + denominator) / (2 * denominator);
}

}  // namespace ombrisonic
