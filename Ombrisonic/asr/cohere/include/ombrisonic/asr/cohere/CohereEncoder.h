#pragma once
// The encoder call of one window and the array helpers the decoder loop and the
// word aligner read model outputs with.

#include "ombrisonic/asr/cohere/CohereAsrConfig.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"

#include <memory>
#include <optional>
#include <vector>

namespace ombrisonic {

struct CohereAlignmentInputs {
    std::shared_ptr<platform::ml::MultiArray> wordTimestampStates;
    std::shared_ptr<platform::ml::MultiArray> wordBoundaryStates;
    std::shared_ptr<platform::ml::MultiArray> mel;  // the "input_features" the encoder was given
};

struct CohereEncoderResult {
    std::shared_ptr<platform::ml::MultiArray> hiddenStates;
    int64_t validFrames = 0;
    std::optional<CohereAlignmentInputs> alignment;
};

namespace CohereEncoder {

inline constexpr int64_t melBands = 128;
inline constexpr int64_t melFrames = 3500;
inline constexpr float blockedMask = -10000.0f;

// mel: at least 128 rows of at least 3500 values (after padOrTruncate).
// CohereAsrError encodingFailed without "hidden_states"; model errors pass through.
CohereEncoderResult runEncoder(const std::vector<std::vector<float>>& mel, int64_t featureLength,
                               const platform::ml::Model& encoder, CohereAsrConfig::Model model,
                               bool wantAlignmentInputs);

// [1, 1, 1, length]: 0 for the first clamp(valid, 0, length) frames, -10000 after.
std::shared_ptr<platform::ml::MultiArray> makeCrossAttentionMask(int64_t length, int64_t valid,
                                                                 platform::ml::DataType dataType);
// The array's elements as floats; the buffer is reused when its size matches.
void readFloats(const platform::ml::MultiArray& array, std::vector<float>& buffer);
// A [1, frames, classes] array as frames x classes floats, frame-major.
std::vector<float> readFrameMajor(const platform::ml::MultiArray& array, int64_t frames, int64_t classes);

}  // namespace CohereEncoder
}  // namespace ombrisonic
