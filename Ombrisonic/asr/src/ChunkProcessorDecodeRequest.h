#pragma once
// What one window decode hands to the shared decode core.

#include "ombrisonic/asr/BatchWindowReuseCache.h"
#include "ombrisonic/asr/ChunkProcessor.h"

namespace ombrisonic {

struct ChunkProcessor::DecodeRequest {
    std::span<const float> samples;  // unpadded
    // Empty, or `samples` followed by zeros up to sampleLimit samples.
    std::span<const float> padded;
    std::int64_t chunkStart = 0;
    std::int64_t contextSamples = 0;
    bool isLastChunk = false;
    std::optional<bool> flushPendingTokens;
    std::optional<std::int64_t> emitTokensAfterFrame;
    std::optional<std::int64_t> initialTimeIndex;
    int decoderLayers = 2;
    std::int64_t sampleLimit = ChunkProcessor::modelSampleLimit;
    std::optional<Language> language;
    std::shared_ptr<BatchWindowReuseCache> cache;
    // Seam probes skip a decode with misaligned sequences instead of failing.
    bool skipMisaligned = false;
    // An empty first decode is tried again under the other length policies.
    bool retryEmptyDecode = true;
};

}  // namespace ombrisonic
