#pragma once
// Tensor moves between the Nemotron streaming models: the encoder's mel input
// with the previous chunk's tail in front, the tail to keep, and single encoder
// frames. Sources are float32 rank-3 arrays read through their strides; every
// returned array is new, dense and float32.

#include "platform/ml/MultiArray.h"

#include <cstdint>
#include <memory>

namespace ombrisonic {

// [1, melFeatures, totalFrames]: the mel cache in the first columns, the chunk's
// mel from column cacheFrames on (frames past totalFrames are dropped), zeros elsewhere.
std::shared_ptr<platform::ml::MultiArray> nemotronMelInputWithCache(const platform::ml::MultiArray* melCache,
                                                                   const platform::ml::MultiArray& mel,
                                                                   std::int64_t totalFrames, std::int64_t melFeatures,
                                                                   std::int64_t cacheFrames);

// [1, melFeatures, min(L, cacheFrames)]: the last mel frames, in order.
std::shared_ptr<platform::ml::MultiArray> nemotronMelCacheTail(const platform::ml::MultiArray& mel,
                                                              std::int64_t melFeatures, std::int64_t cacheFrames);

// [1, D, 1] holding column 0 of a [1, D, N] source.
std::shared_ptr<platform::ml::MultiArray> nemotronCopyFirstColumn(const platform::ml::MultiArray& source);

// Column t of an encoder output [1, D, T] into the first D floats of the
// destination's storage (no allocation: the per-frame decode path), or into a new [1, D, 1].
void nemotronCopyEncoderFrame(platform::ml::MultiArray& destination, const platform::ml::MultiArray& source,
                              std::int64_t t);
std::shared_ptr<platform::ml::MultiArray> nemotronMakeEncoderFrame(const platform::ml::MultiArray& source,
                                                                  std::int64_t t);

// Row t of an encoder projection [1, T, P], likewise; the new form is [1, 1, P].
void nemotronCopyProjectionFrame(platform::ml::MultiArray& destination, const platform::ml::MultiArray& source,
                                 std::int64_t t);
std::shared_ptr<platform::ml::MultiArray> nemotronMakeProjectionFrame(const platform::ml::MultiArray& source,
                                                                     std::int64_t t);

}  // namespace ombrisonic
