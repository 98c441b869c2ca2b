/*
 * Feeds fixed-size mel features to the encoder and reports its hidden states with the number of
 * frames that hold real audio. The decoder loop uses that number through makeCrossAttentionMask,
 * which blocks the padded frames. The two read helpers copy model arrays into plain float vectors,
 * whatever their element type or memory layout.
 */
#include "ombrisonic/asr/cohere/CohereEncoder.h"

#include "ombrisonic/asr/cohere/CohereAsrError.h"
#include "platform/ml/Float16.h"

#include <algorithm>
#include <cstring>

namespace ombrisonic::CohereEncoder {

CohereEncoderResult runEncoder(const std::vector<std::vector<float>>& mel, int64_t featureLength,
                               const platform::ml::Model& encoder, CohereAsrConfig::Model model,
                               bool wantAlignmentInputs) {
    using platform::ml::DataType;
    using platform::ml::MultiArray;
    // Surplus bands, like surplus frames in the loop below, are ignored. Only too few of either is
    // an error.
    if (static_cast<int64_t>(mel.size()) < melBands)
        throw CohereAsrError::encodingFailed("Mel features need 128 bands");
    auto features = std::make_shared<MultiArray>(std::vector<int64_t>{1, melBands, melFrames}, DataType::float32);
    float* out = features->data<float>();
    for (size_t band = 0; band < static_cast<size_t>(melBands); ++band) {
        if (static_cast<int64_t>(mel[band].size()) < melFrames)
            throw CohereAsrError::encodingFailed("Mel features need 3500 frames");
        // Rows are stored band after band, so frame f of band b lands at b * melFrames + f.
        std::memcpy(out + band * melFrames, mel[band].data(), static_cast<size_t>(melFrames) * sizeof(float));
    }
    auto length = std::make_shared<MultiArray>(std::vector<int64_t>{1}, DataType::int32);
    // Clamping first keeps the value within the features supplied and makes the narrowing cast
    // lossless.
    length->data<int32_t>()[0] = static_cast<int32_t>(std::clamp<int64_t>(featureLength, 0, melFrames));

    platform::ml::FeatureDictionary inputs{{"input_features", features}, {"feature_length", length}};
    const auto outputs = encoder.prediction(platform::ml::DictionaryFeatureProvider(std::move(inputs)));
    CohereEncoderResult result;
    result.hiddenStates = outputs.multiArrayValue("hidden_states");
    if (!result.hiddenStates) throw CohereAsrError::encodingFailed("Encoder output missing 'hidden_states'");
    // Axis 1 is read below as the encoder frame count, so it has to exist.
    if (result.hiddenStates->shape().size() < 2)
        throw CohereAsrError::encodingFailed("Encoder 'hidden_states' has fewer than two dimensions");
    if (wantAlignmentInputs) {
        auto timestamps = outputs.multiArrayValue("word_timestamp_states");
        auto boundaries = outputs.multiArrayValue("word_boundary_states");
        // Alignment data is set only when both outputs exist. If either is missing the result
        // simply carries none, and no error is raised.
        if (timestamps && boundaries) result.alignment = CohereAlignmentInputs{timestamps, boundaries, features};
    }
    const int64_t encoderFrames = result.hiddenStates->shape()[1];
    result.validFrames = CohereAsrConfig::encoderValidFrames(model, featureLength, encoderFrames);
    return result;
}

// An entry of 0.0 leaves a frame visible and blockedMask hides it. Length 5 with 3 valid gives
// three zeros followed by two blocked entries.
std::shared_ptr<platform::ml::MultiArray> makeCrossAttentionMask(int64_t length, int64_t valid,
                                                                 platform::ml::DataType dataType) {
    auto mask = std::make_shared<platform::ml::MultiArray>(std::vector<int64_t>{1, 1, 1, length}, dataType);
    const int64_t open = std::clamp<int64_t>(valid, 0, length);
    for (int64_t i = 0; i < length; ++i) mask->setValue(i, i < open ? 0.0 : blockedMask);
    return mask;
}

void readFloats(const platform::ml::MultiArray& array, std::vector<float>& buffer) {
    using platform::ml::DataType;
    const auto count = static_cast<size_t>(array.count());
    // A buffer of the right size is reused as it is, which spares the decoder loop an allocation
    // per step. Every element is overwritten below.
    if (buffer.size() != count) buffer.assign(count, 0.0f);
    if (array.isContiguous() && array.dataType() == DataType::float32) {
        std::memcpy(buffer.data(), array.data<float>(), count * sizeof(float));
    } else if (array.isContiguous() && array.dataType() == DataType::float16) {
        platform::ml::convertFloat16ToFloat(array.data<uint16_t>(), buffer.data(), count);
    } else {
        // Fallback for other types and non-contiguous layouts, going element by element through
        // value().
        for (size_t i = 0; i < count; ++i) buffer[i] = static_cast<float>(array.value(static_cast<int64_t>(i)));
    }
}

// The result has frames * classes entries, with zeros where the array has no data. Asking for 4
// frames of 3 classes from a [1, 2, 3] array fills the first 6 entries and leaves the last 6 at
// zero.
std::vector<float> readFrameMajor(const platform::ml::MultiArray& array, int64_t frames, int64_t classes) {
    if (frames <= 0 || classes <= 0) return {};
    std::vector<float> out(static_cast<size_t>(frames * classes), 0.0f);
    const auto& shape = array.shape();
    // Only the part of the table the array actually holds is read.
    const int64_t n = shape.size() == 3 ? std::min(frames, shape[1]) : 0;
    // An array that is not rank 3 gives 0 for both limits, so the output stays all zeros.
    const int64_t c = shape.size() == 3 ? std::min(classes, shape[2]) : 0;
    for (int64_t f = 0; f < n; ++f)
        for (int64_t k = 0; k < c; ++k)
            out[static_cast<size_t>(f * classes + k)] = static_cast<float>(array.value({0, f, k}));
    return out;
}

}  // namespace ombrisonic::CohereEncoder
