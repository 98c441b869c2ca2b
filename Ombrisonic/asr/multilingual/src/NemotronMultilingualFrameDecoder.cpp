#include "ombrisonic/asr/multilingual/NemotronMultilingualFrameDecoder.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/nemotron/NemotronChunkArrays.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/ml/Float16.h"

#include <string>

namespace ombrisonic {

namespace ml = platform::ml;
using ArrayPtr = std::shared_ptr<ml::MultiArray>;

namespace {

constexpr std::int64_t frameDecoderProjectionWidth = 640;

struct FrameDecoderStep {
    std::int64_t token = 0;
    ArrayPtr h;
    ArrayPtr c;
};

const ml::PredictionOptions& frameDecoderOptions(const std::optional<ml::PredictionOptions>& options) {
    static const ml::PredictionOptions none;
    return options ? *options : none;
}

ArrayPtr frameDecoderOutput(const ml::DictionaryFeatureProvider& output, const char* name, const char* failure) {
    ArrayPtr array = output.multiArrayValue(name);
    if (!array) throw ASRError::processingFailed(failure);
    return array;
}

std::int64_t frameDecoderArgmax(const ml::MultiArray& logits, NemotronVocabularyBias* bias) {
    if (logits.dataType() == ml::DataType::float32 && logits.isContiguous()) {
        return nemotronBiasedArgmax(std::span<const float>(logits.data<float>(), logits.count()), bias).chosen;
    }
    std::vector<float> values(static_cast<std::size_t>(logits.count()));
    for (std::int64_t i = 0; i < logits.count(); ++i) values[i] = static_cast<float>(logits.value(i));
    return nemotronBiasedArgmax(values, bias).chosen;
}

ArrayPtr frameDecoderInt32(std::vector<std::int64_t> shape, std::int32_t value) {
    auto array = std::make_shared<ml::MultiArray>(std::move(shape), ml::DataType::int32);
    array->data<std::int32_t>()[0] = value;
    return array;
}

// A reused buffer only when it holds the whole frame; never a partial copy.
bool frameDecoderFits(const ArrayPtr& buffer, std::int64_t values) {
    return buffer && buffer->dataType() == ml::DataType::float32 &&
           buffer->storageByteLength() >= static_cast<std::size_t>(values) * sizeof(float);
}

ArrayPtr frameDecoderEncoderFrame(const NemotronMultilingualStepModels& models, const ml::MultiArray& encoded,
                                  std::int64_t t) {
    if (frameDecoderFits(models.encoderStepBuf, encoded.shape()[1]) &&
        models.encoderStepBuf->shape() == std::vector<std::int64_t>{1, encoded.shape()[1], 1}) {
        nemotronCopyEncoderFrame(*models.encoderStepBuf, encoded, t);
        return models.encoderStepBuf;
    }
    return nemotronMakeEncoderFrame(encoded, t);
}

ArrayPtr frameDecoderProjectionFrame(const NemotronMultilingualStepModels& models, const ml::MultiArray& projection,
                                     std::int64_t t) {
    if (projection.dataType() == ml::DataType::float32) {
        if (frameDecoderFits(models.encoderProjStepBuf, frameDecoderProjectionWidth)) {
            nemotronCopyProjectionFrame(*models.encoderProjStepBuf, projection, t);
            return models.encoderProjStepBuf;
        }
        return nemotronMakeProjectionFrame(projection, t);
    }
    // float16 projections are widened value by value.
    const ArrayPtr target = frameDecoderFits(models.encoderProjStepBuf, frameDecoderProjectionWidth)
                                ? models.encoderProjStepBuf
                                : std::make_shared<ml::MultiArray>(
                                      std::vector<std::int64_t>{1, 1, frameDecoderProjectionWidth}, ml::DataType::float32);
    const std::uint16_t* in = projection.data<std::uint16_t>() + t * projection.strides()[1];
    float* out = target->data<float>();
    for (std::int64_t i = 0; i < frameDecoderProjectionWidth; ++i) out[i] = ml::float16ToFloat(in[i * projection.strides()[2]]);
    return target;
}

void frameDecoderCheckProjection(const NemotronMultilingualStepModels& models, const ArrayPtr& projection,
                                 std::int64_t frames) {
    if (!projection || !models.decoderJointNoEncProj) return;
    const auto& shape = projection->shape();
    const bool typed = projection->dataType() == ml::DataType::float32 || projection->dataType() == ml::DataType::float16;
    if (shape.size() != 3 || shape[1] < frames || shape[2] != frameDecoderProjectionWidth || !typed) {
        throw ASRError::processingFailed("decoder_joint_noencproj: encoder_proj " + projection->describe() +
                                         " is not [1, T, 640] float");
    }
}

FrameDecoderStep frameDecoderRunStep(const NemotronMultilingualFrameDecode& decode, NemotronMultilingualStepPath path,
                                     const ArrayPtr& token, const ArrayPtr& tokenLength,
                                     const NemotronMultilingualDecoderState& state, const ArrayPtr& encoderFrame,
                                     const ArrayPtr& projectionFrame) {
    const NemotronMultilingualStepModels& m = decode.models;
    ml::FeatureDictionary features{
        {"token", token}, {"token_length", tokenLength}, {"h_in", state.h}, {"c_in", state.c}};
    switch (path) {
    case NemotronMultilingualStepPath::b3: {
        features.emplace("encoder_proj", projectionFrame);
        const auto out = m.decoderJointNoEncProj->prediction(ml::DictionaryFeatureProvider(std::move(features)),
                                                             frameDecoderOptions(m.decoderJointNoEncProjOptions));
        const char* failure = "B3+B1 fused decoder_joint_noencproj failed";
        const ArrayPtr logits = frameDecoderOutput(out, "logits", failure);
        return {frameDecoderArgmax(*logits, decode.bias), frameDecoderOutput(out, "h_out", failure),
                frameDecoderOutput(out, "c_out", failure)};
    }
    case NemotronMultilingualStepPath::b2: {
        features.emplace("encoder", encoderFrame);
        const auto out = m.decoderJointArgmax->prediction(ml::DictionaryFeatureProvider(std::move(features)),
                                                          frameDecoderOptions(m.decoderJointArgmaxOptions));
        const char* failure = "Triple-fused decoder_joint_argmax failed";
        const ArrayPtr tokenId = frameDecoderOutput(out, "token_id", failure);
        if (tokenId->count() < 1) throw ASRError::processingFailed(failure);
        return {ml::saturatingInteger<std::int32_t>(tokenId->value(0)), frameDecoderOutput(out, "h_out", failure),
                frameDecoderOutput(out, "c_out", failure)};
    }
    case NemotronMultilingualStepPath::b1: {
        features.emplace("encoder", encoderFrame);
        const auto out = m.decoderJoint->prediction(ml::DictionaryFeatureProvider(std::move(features)),
                                                    frameDecoderOptions(m.decoderJointOptions));
        const char* failure = "Fused decoder_joint failed";
        const ArrayPtr logits = frameDecoderOutput(out, "logits", failure);
        return {frameDecoderArgmax(*logits, decode.bias), frameDecoderOutput(out, "h_out", failure),
                frameDecoderOutput(out, "c_out", failure)};
    }
    case NemotronMultilingualStepPath::split:
        break;
    }
    const auto decoded = m.decoder->prediction(ml::DictionaryFeatureProvider(std::move(features)),
                                               frameDecoderOptions(m.decoderOptions));
    const ArrayPtr decoderOut = frameDecoderOutput(decoded, "decoder_out", "Decoder failed");
    if (decoderOut->dataType() != ml::DataType::float32 || decoderOut->shape().size() != 3) {
        throw ASRError::processingFailed("decoder: decoder_out " + decoderOut->describe() + " is not float32 [1, H, T]");
    }
    ArrayPtr h = frameDecoderOutput(decoded, "h_out", "Decoder failed");
    ArrayPtr c = frameDecoderOutput(decoded, "c_out", "Decoder failed");
    const auto joined = m.joint->prediction(
        ml::DictionaryFeatureProvider({{"encoder", encoderFrame}, {"decoder", nemotronCopyFirstColumn(*decoderOut)}}),
        frameDecoderOptions(m.jointOptions));
    const ArrayPtr logits = frameDecoderOutput(joined, "logits", "Joint failed");
    return {frameDecoderArgmax(*logits, decode.bias), std::move(h), std::move(c)};
}

}  // namespace

NemotronMultilingualStepPath nemotronMultilingualStepPath(const NemotronMultilingualStepModels& models,
                                                         bool hasProjection, bool hasBias) {
    if (models.decoderJointNoEncProj && hasProjection) return NemotronMultilingualStepPath::b3;
    if (models.decoderJointArgmax && !hasBias) return NemotronMultilingualStepPath::b2;
    if (models.decoderJoint) return NemotronMultilingualStepPath::b1;
    if (models.decoder && models.joint) return NemotronMultilingualStepPath::split;
    if (models.decoderJointArgmax) return NemotronMultilingualStepPath::b2;
    throw ASRError::processingFailed("No decode path: need a fused decoder_joint (B1/B3/B2) or bare decoder+joint");
}

std::vector<std::int64_t> nemotronMultilingualDecodeFrames(const NemotronMultilingualFrameDecode& decode,
                                                           const ml::MultiArray& encoded, const ArrayPtr& projection,
                                                           NemotronMultilingualDecoderState& state) {
    const NemotronMultilingualStepModels& models = decode.models;
    if (encoded.shape().size() != 3 || encoded.dataType() != ml::DataType::float32) {
        throw ASRError::processingFailed("Encoder output " + encoded.describe() + " is not float32 [1, D, T]");
    }
    const std::int64_t frames = encoded.shape()[2];
    frameDecoderCheckProjection(models, projection, frames);
    NemotronMultilingualDecoderState current = state;
    std::vector<std::int64_t> tokens;
    for (std::int64_t t = 0; t < frames; ++t) {
        const ArrayPtr encoderFrame = frameDecoderEncoderFrame(models, encoded, t);
        const bool useProjection = projection && models.decoderJointNoEncProj;
        const ArrayPtr projectionFrame = useProjection ? frameDecoderProjectionFrame(models, *projection, t) : nullptr;
        const bool preallocate = !environmentValue("OMBRISONIC_DISABLE_TOKEN_PREALLOC").has_value();
        for (int symbols = 0; symbols < nemotronMultilingualMaxSymbolsPerFrame;) {
            ArrayPtr token;
            if (preallocate && models.tokenInputBuf) {
                token = models.tokenInputBuf;
                token->data<std::int32_t>()[0] = current.lastToken;
            } else {
                token = frameDecoderInt32({1, 1}, current.lastToken);
            }
            const ArrayPtr tokenLength =
                preallocate && models.tokenLenBuf ? models.tokenLenBuf : frameDecoderInt32({1}, 1);
            const auto path = nemotronMultilingualStepPath(models, useProjection, decode.bias != nullptr);
            FrameDecoderStep step = frameDecoderRunStep(decode, path, token, tokenLength, current, encoderFrame,
                                                        projectionFrame);
            if (step.token == decode.blankIdx) break;
            tokens.push_back(step.token);
            current.h = std::move(step.h);
            current.c = std::move(step.c);
            current.lastToken = ml::saturatingInteger<std::int32_t>(static_cast<double>(step.token));
            if (decode.onToken) decode.onToken(step.token, t);
            ++symbols;
        }
    }
    state = std::move(current);
    return tokens;
}

}  // namespace ombrisonic
