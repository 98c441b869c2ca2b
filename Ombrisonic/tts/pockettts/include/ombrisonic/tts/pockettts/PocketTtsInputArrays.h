#pragma once
// The small float32 inputs of the flow language model step.

#include "platform/ml/MultiArray.h"

#include <memory>
#include <span>

namespace ombrisonic::PocketTtsSynthesizer {

// [1, 1, 32] holding the first 32 values (a latent or the BOS embedding);
// throws PocketTTSError::processingFailed for fewer than 32.
std::shared_ptr<platform::ml::MultiArray> makeSequenceInput(std::span<const float> values);
// [1, 1, 32] of quiet NaNs (0x7FC00000).
std::shared_ptr<platform::ml::MultiArray> makeNaNSequenceInput();
// [32] holding the first 32 values.
std::shared_ptr<platform::ml::MultiArray> makeBosEmbeddingArray(std::span<const float> values);

}  // namespace ombrisonic::PocketTtsSynthesizer
