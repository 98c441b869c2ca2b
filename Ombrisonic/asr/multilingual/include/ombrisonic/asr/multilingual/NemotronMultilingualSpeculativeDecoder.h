#pragma once
// Speculative decode of one encoded chunk: the prediction network runs once per
// window of up to K frames and one batched joint call scores them all, on the bet
// that the network's state holds while the frames are blank. The first non-blank
// frame of a window is emitted and drained step by step (at most ten tokens a
// frame in all); the next window starts after it.

#include "ombrisonic/asr/multilingual/NemotronMultilingualFrameDecoder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ombrisonic {

struct NemotronSpeculativeWindowCounts {
    std::int64_t total = 0;
    std::int64_t allBlank = 0;
    std::int64_t hitNonBlank = 0;
};

struct NemotronMultilingualSpeculativeDecode {
    // Step models and buffers for the drains; `frame.models.decoder` runs once per window.
    const NemotronMultilingualFrameDecode& frame;
    std::shared_ptr<platform::ml::Model> batchedJoint;
    const std::optional<platform::ml::PredictionOptions>& batchedOptions;
    std::int64_t batchWidth = 8;
    // The engine's window buffer [1, K, 640], replaced when K changes.
    std::shared_ptr<platform::ml::MultiArray>& windowBuffer;
    NemotronSpeculativeWindowCounts& counts;
};

// The tokens of the chunk; state changes only on success. Failures are
// ASRError(processingFailed) ("Speculative decoder failed", "Speculative
// joint_noencproj_batched failed", the drains' texts, a projection that is not
// [1, T, 640] float); model errors pass through.
std::vector<std::int64_t> nemotronMultilingualDecodeSpeculative(const NemotronMultilingualSpeculativeDecode& decode,
                                                                const platform::ml::MultiArray& encoded,
                                                                const platform::ml::MultiArray& projection,
                                                                NemotronMultilingualDecoderState& state);

}  // namespace ombrisonic
