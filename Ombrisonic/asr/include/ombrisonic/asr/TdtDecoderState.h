#pragma once
// Decoding state carried between the windows of one recording: the prediction
// network's LSTM arrays, the last token fed to it and the frame carry-over.
// Not synchronised: one state serves one decode at a time. Copying the value
// shares the arrays (both copies see in-place updates); copy() makes an
// independent state.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ml/FeatureProvider.h"
#include "platform/ml/MultiArray.h"

namespace ombrisonic {

struct TdtDecoderState {
    // Hidden size of the prediction network.
    static constexpr std::int64_t predictionHiddenSize = 640;

    // Zero-filled Float32 [decoderLayers, 1, 640] arrays, 64-byte aligned; nothing
    // else set. Array creation errors propagate (decoderLayers < 0 is rejected there).
    explicit TdtDecoderState(std::int64_t decoderLayers);

    // The same, but a failed allocation throws ASRError::processingFailed with
    // "Failed to allocate decoder state: " + the error's description.
    static TdtDecoderState make(std::int64_t decoderLayers);

    // Fresh arrays of the same shapes holding the same values, lastToken and
    // timeJump copied, no cached predictor output. Allocation errors propagate.
    TdtDecoderState copy() const;

    // hiddenState <- "h_out" and cellState <- "c_out" of a prediction-network
    // output, each only when present.
    void update(const platform::ml::FeatureProvider& output);

    std::shared_ptr<platform::ml::MultiArray> hiddenState;  // Float32 [layers, 1, 640]
    std::shared_ptr<platform::ml::MultiArray> cellState;    // same shape
    // Last token fed to the prediction network; absent before any.
    std::optional<int> lastToken;
    // Cached "decoder" output for lastToken; null when absent.
    std::shared_ptr<platform::ml::MultiArray> predictorOutput;
    // Frames by which the previous window's decoding ran past its end; absent
    // in a new state and after a last window.
    std::optional<int> timeJump;
};

}  // namespace ombrisonic
