#pragma once
// The next chunk's mel front end and encoder, run beside the current chunk's
// decoding. It gets values only (the caches as they stand, its own front end)
// and touches no engine field, so the engine stores its result afterwards.

#include "ombrisonic/asr/nemotron/NemotronEncoder.h"
#include "ombrisonic/asr/nemotron/NemotronMelExtractor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace ombrisonic {

struct NemotronMultilingualPrefetchRequest {
    std::optional<std::vector<float>> nextSamples;
    bool statefulEncoder = false;
    std::shared_ptr<platform::ml::MultiArray> cacheChannel;
    std::shared_ptr<platform::ml::MultiArray> cacheTime;
    std::shared_ptr<platform::ml::MultiArray> cacheLen;
    std::shared_ptr<const NemotronMelExtractor> melExtractor;
    std::shared_ptr<platform::ml::MultiArray> melCache;
    std::int32_t promptId = 0;
    std::int64_t totalMelFrames = 0;
    std::int64_t melFeatures = 0;
    std::int64_t preEncodeCache = 0;
    std::optional<NemotronMultilingualEncoder> encoder;
    // The energy gate's threshold: a quieter next chunk is not encoded (0: no gate).
    float vadRmsThreshold = 0;
};

struct NemotronMultilingualPrefetched {
    std::shared_ptr<platform::ml::MultiArray> encoded;
    std::shared_ptr<platform::ml::MultiArray> encoderProj;  // null when the encoder gives none
    std::shared_ptr<platform::ml::MultiArray> cacheChannel;
    std::shared_ptr<platform::ml::MultiArray> cacheTime;
    std::shared_ptr<platform::ml::MultiArray> cacheLen;
    std::shared_ptr<platform::ml::MultiArray> melCache;
};

// Nothing when OMBRISONIC_DISABLE_TRIPLE_STAGE is set, there is no next chunk,
// the encoder is stateful, a cache or the front end is missing, the chunk is
// below the gate, a cache output is missing, or a stop was requested before the
// encoder ran. Mel, array and model errors are thrown.
std::optional<NemotronMultilingualPrefetched> nemotronMultilingualPrefetch(const NemotronMultilingualPrefetchRequest& request,
                                                                           std::stop_token stop = {});

}  // namespace ombrisonic
