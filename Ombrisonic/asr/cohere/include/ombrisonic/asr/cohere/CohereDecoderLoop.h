#pragma once
// The greedy, cache-external decoder loop of one window: the prompt is fed
// first, then each chosen token, until end-of-text or the step budget.

#include "platform/ml/DataType.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

namespace ombrisonic {

struct CohereDecoderShape {
    int64_t numDecoderLayers = 0;
    int64_t numKVHeads = 0;
    int64_t headDim = 0;
    int64_t cacheLength = 0;
    platform::ml::DataType cacheDataType = platform::ml::DataType::float16;
    bool usesStaticSelfMask = true;
};

struct CohereGeneration {
    std::vector<int64_t> tokens;  // without prompt and end-of-text
    bool capped = false;          // the step budget ended the loop
};

namespace CohereDecoderLoop {

// With a static self mask the caches ping-pong between two dense sets, the
// runtime writing each step's caches straight into the other set; v1 decoders
// take the caches each step returns. Throws CohereAsrError decodingFailed for a
// missing output, an empty prompt or an id/position outside 32 bits;
// platform::CancellationError when stop is requested before a step.
CohereGeneration generateTokens(const std::shared_ptr<platform::ml::MultiArray>& hiddenStates, int64_t validEncoderFrames,
                                const std::vector<int64_t>& prompt, int64_t maxNewTokens, int64_t noRepeatNgram,
                                const platform::ml::Model& decoder, float repetitionPenalty,
                                const CohereDecoderShape& shape, const std::stop_token& stop = {});

}  // namespace CohereDecoderLoop
}  // namespace ombrisonic
