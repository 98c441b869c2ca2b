#pragma once
// One Canary model window: preprocessor, encoder, encoder inputs of the
// decoder and the greedy decode loop.

#include "ombrisonic/asr/canary/CanaryModels.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ombrisonic::canary_window {

// The decoder's sequence length: the last declared dimension of "input_ids",
// or 128 when it states none.
int decoderLength(const platform::ml::Model& decoder);

// The window's tokens (prompt and end token not included). Samples past
// 240,000 are ignored with a warning. Prediction errors pass through; missing
// or undersized outputs throw ASRError(processingFailed).
std::vector<std::int32_t> decodeWindow(const CanaryModels& models, const std::vector<std::int32_t>& prompt,
                                       std::span<const float> window);

}  // namespace ombrisonic::canary_window
