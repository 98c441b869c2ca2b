/*
 * Turns encoder output into token ids by taking the best-scoring token repeatedly on each frame
 * until a blank or a symbol limit ends it. Each step picks a path from the loaded models, feeds in
 * the last token and the recurrent state, and returns a token with the state that would follow it.
 * The frame loop adopts that state only for non-blank tokens and hands it back to its caller at
 * the end, so consecutive chunks continue from one another. Input buffers held with the models are
 * reused between steps where they fit.
 */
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

// The static empty options let this return a reference in both cases without pointing at a
// temporary.
const ml::PredictionOptions& frameDecoderOptions(const std::optional<ml::PredictionOptions>& options) {
    static const ml::PredictionOptions none;
    return options ? *options : none;
}

ArrayPtr frameDecoderOutput(const ml::DictionaryFeatureProvider& output, const char* name, const char* failure) {
    ArrayPtr array = output.multiArrayValue(name);
    if (!array) throw ASRError::processingFailed(failure);
    return array;
}

// Treats the logits as one flat row, so the index of the winning value is the token id. Contiguous
// float32 data is read in place; anything else is first copied to floats. The callback fires only
// if the bias changed the winner, and receives both ids with their logit values.
std::int64_t frameDecoderArgmax(const ml::MultiArray& logits, const NemotronMultilingualFrameDecode& decode) {
    // Declared outside the branch because the span may point into it until the function returns.
    std::vector<float> widened;
    std::span<const float> values;
    if (logits.dataType() == ml::DataType::float32 && logits.isContiguous()) {
        values = std::span<const float>(logits.data<float>(), static_cast<std::size_t>(logits.count()));
    } else {
        widened.resize(static_cast<std::size_t>(logits.count()));
        for (std::int64_t i = 0; i < logits.count(); ++i) widened[i] = static_cast<float>(logits.value(i));
        values = widened;
    }
    const NemotronBiasedChoice choice = nemotronBiasedArgmax(values, decode.bias);
    if (choice.chosen != choice.unbiased && decode.onBiasFlip) {
        decode.onBiasFlip(choice.unbiased, choice.chosen, values[choice.unbiased], values[choice.chosen]);
    }
    return choice.chosen;
}

// A reused buffer only when it holds the whole frame; never a partial copy.
bool frameDecoderFits(const ArrayPtr& buffer, std::int64_t values) {
    // A frame of 640 values needs 2560 bytes. Only type and size are tested here, so a caller that
    // depends on the exact shape must compare it too.
    return buffer && buffer->dataType() == ml::DataType::float32 &&
           buffer->storageByteLength() >= static_cast<std::size_t>(values) * sizeof(float);
}

ArrayPtr frameDecoderEncoderFrame(const NemotronMultilingualStepModels& models, const ml::MultiArray& encoded,
                                  std::int64_t t) {
    // The encoder output is laid out as [1, D, T], so one frame has to be [1, D, 1]. A buffer of
    // another shape is passed over and a new array is made. When the buffer is used, the next call
    // overwrites the frame returned by this one.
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
    // Strides are used because rows may be padded: with a row stride of 640, frame 2 starts at
    // element 1280. The data is read as 16-bit values, which relies on the projection having
    // passed the type check beforehand.
    const std::uint16_t* in = projection.data<std::uint16_t>() + t * projection.strides()[1];
    float* out = target->data<float>();
    for (std::int64_t i = 0; i < frameDecoderProjectionWidth; ++i) out[i] = ml::float16ToFloat(in[i * projection.strides()[2]]);
    return target;
}


// Declared early because the step function needs it before its definition, which sits in the later
// unnamed namespace of the same source.
ArrayPtr frameDecoderInt32(std::vector<std::int64_t> shape, std::int32_t value);

}  // namespace

// Runs one step and leaves the decoder state untouched; the caller decides whether to adopt the
// returned h and c. Path b3 reads only the projection frame and the others only the encoder frame,
// so the unused one may be null. The drain flag changes nothing but the error text.
NemotronMultilingualStepResult nemotronMultilingualRunStep(const NemotronMultilingualFrameDecode& decode,
                                                           NemotronMultilingualStepPath path,
                                                           const NemotronMultilingualDecoderState& state,
                                                           const ArrayPtr& encoderFrame, const ArrayPtr& projectionFrame,
                                                           bool drain) {
    const NemotronMultilingualStepModels& m = decode.models;
    // The token inputs: the reused buffers unless switched off for this step.
    const bool preallocate = !environmentValue("OMBRISONIC_DISABLE_TOKEN_PREALLOC").has_value();
    ArrayPtr token;
    if (preallocate && m.tokenInputBuf) {
        token = m.tokenInputBuf;
        // The shared buffer is rewritten on each step, so steps using the same models must not
        // overlap.
        token->data<std::int32_t>()[0] = state.lastToken;
    } else {
        token = frameDecoderInt32({1, 1}, state.lastToken);
    }
    // The reused length buffer is never written here, so it must already hold the length; the
    // fallback array holds 1.
    const ArrayPtr tokenLength = preallocate && m.tokenLenBuf ? m.tokenLenBuf : frameDecoderInt32({1}, 1);
    ml::FeatureDictionary features{
        {"token", token}, {"token_length", tokenLength}, {"h_in", state.h}, {"c_in", state.c}};
    switch (path) {
    case NemotronMultilingualStepPath::b3: {
        features.emplace("encoder_proj", projectionFrame);
        const auto out = m.decoderJointNoEncProj->prediction(ml::DictionaryFeatureProvider(std::move(features)),
                                                             frameDecoderOptions(m.decoderJointNoEncProjOptions));
        const char* failure = drain ? "Drain B3+B1 failed" : "B3+B1 fused decoder_joint_noencproj failed";
        const ArrayPtr logits = frameDecoderOutput(out, "logits", failure);
        return {frameDecoderArgmax(*logits, decode), frameDecoderOutput(out, "h_out", failure),
                frameDecoderOutput(out, "c_out", failure)};
    }
    case NemotronMultilingualStepPath::b2: {
        features.emplace("encoder", encoderFrame);
        const auto out = m.decoderJointArgmax->prediction(ml::DictionaryFeatureProvider(std::move(features)),
                                                          frameDecoderOptions(m.decoderJointArgmaxOptions));
        const char* failure = drain ? "Drain B2 failed" : "Triple-fused decoder_joint_argmax failed";
        // This model returns the chosen id itself and no logits, which is why a vocabulary bias
        // has no effect on this path.
        const ArrayPtr tokenId = frameDecoderOutput(out, "token_id", failure);
        if (tokenId->count() < 1) throw ASRError::processingFailed(failure);
        return {ml::saturatingInteger<std::int32_t>(tokenId->value(0)), frameDecoderOutput(out, "h_out", failure),
                frameDecoderOutput(out, "c_out", failure)};
    }
    case NemotronMultilingualStepPath::b1: {
        features.emplace("encoder", encoderFrame);
        const auto out = m.decoderJoint->prediction(ml::DictionaryFeatureProvider(std::move(features)),
                                                    frameDecoderOptions(m.decoderJointOptions));
        const char* failure = drain ? "Drain B1 failed" : "Fused decoder_joint failed";
        const ArrayPtr logits = frameDecoderOutput(out, "logits", failure);
        return {frameDecoderArgmax(*logits, decode), frameDecoderOutput(out, "h_out", failure),
                frameDecoderOutput(out, "c_out", failure)};
    }
    // The split path leaves the switch and continues below with separate decoder and joint models.
    case NemotronMultilingualStepPath::split:
        break;
    }
    const auto decoded = m.decoder->prediction(ml::DictionaryFeatureProvider(std::move(features)),
                                               frameDecoderOptions(m.decoderOptions));
    const char* decoderFailure = drain ? "Drain decoder failed" : "Decoder failed";
    const ArrayPtr decoderOut = frameDecoderOutput(decoded, "decoder_out", decoderFailure);
    if (decoderOut->dataType() != ml::DataType::float32 || decoderOut->shape().size() != 3) {
        throw ASRError::processingFailed("decoder: decoder_out " + decoderOut->describe() + " is not float32 [1, H, T]");
    }
    // Both states are fetched before the joint runs, so a missing one is reported as a decoder
    // failure.
    ArrayPtr h = frameDecoderOutput(decoded, "h_out", decoderFailure);
    ArrayPtr c = frameDecoderOutput(decoded, "c_out", decoderFailure);
    // The joint receives only the first time column of the decoder output, paired with the single
    // encoder frame.
    const auto joined = m.joint->prediction(
        ml::DictionaryFeatureProvider({{"encoder", encoderFrame}, {"decoder", nemotronCopyFirstColumn(*decoderOut)}}),
        frameDecoderOptions(m.jointOptions));
    const ArrayPtr logits = frameDecoderOutput(joined, "logits", drain ? "Drain joint failed" : "Joint failed");
    return {frameDecoderArgmax(*logits, decode), std::move(h), std::move(c)};
}

// Rank is tested first so that the later indexing is valid. Extra frames are accepted: a
// projection of shape [1, 7, 640] passes for 6 or 7 frames and fails for 8.
void nemotronMultilingualCheckProjection(const ml::MultiArray& projection, std::int64_t frames, const char* modelName) {
    const auto& shape = projection.shape();
    const bool typed = projection.dataType() == ml::DataType::float32 || projection.dataType() == ml::DataType::float16;
    if (shape.size() != 3 || shape[1] < frames || shape[2] != frameDecoderProjectionWidth || !typed) {
        throw ASRError::processingFailed(std::string(modelName) + ": encoder_proj " + projection.describe() +
                                         " is not [1, T, 640] float");
    }
}

// Gives other callers the same frame extraction as the decode loop. The result may be the shared
// buffer, so use it before asking for the next frame.
ArrayPtr nemotronMultilingualEncoderStep(const NemotronMultilingualStepModels& models, const ml::MultiArray& encoded,
                                         std::int64_t t) {
    return frameDecoderEncoderFrame(models, encoded, t);
}

// Run the projection check first, since this neither validates the shape nor rejects types other
// than the two float ones.
ArrayPtr nemotronMultilingualProjectionStep(const NemotronMultilingualStepModels& models,
                                            const ml::MultiArray& projection, std::int64_t t) {
    return frameDecoderProjectionFrame(models, projection, t);
}

// True when there is a bias and also a logits path, b1 or split, to use in place of b2. A model
// set with only b3 gives false, but that does not alter the path, because b3 is chosen before bias
// is considered.
bool nemotronMultilingualCanApplyBias(const NemotronMultilingualStepModels& models, const NemotronVocabularyBias* bias) {
    return bias != nullptr && (models.decoderJoint || (models.decoder && models.joint));
}

namespace {

ArrayPtr frameDecoderInt32(std::vector<std::int64_t> shape, std::int32_t value) {
    auto array = std::make_shared<ml::MultiArray>(std::move(shape), ml::DataType::int32);
    // Only the first element is set, so the shape should hold exactly one value, as {1, 1} and {1}
    // do.
    array->data<std::int32_t>()[0] = value;
    return array;
}

}  // namespace

// The order of the tests is the order of preference. With both the argmax and the plain fused
// model loaded and no projection, a step without bias takes b2 and a step with bias takes b1,
// where the logits are available.
NemotronMultilingualStepPath nemotronMultilingualStepPath(const NemotronMultilingualStepModels& models,
                                                         bool hasProjection, bool hasBias) {
    if (models.decoderJointNoEncProj && hasProjection) return NemotronMultilingualStepPath::b3;
    if (models.decoderJointArgmax && !hasBias) return NemotronMultilingualStepPath::b2;
    if (models.decoderJoint) return NemotronMultilingualStepPath::b1;
    if (models.decoder && models.joint) return NemotronMultilingualStepPath::split;
    // Reached when bias was requested but no logits path exists; decoding then goes ahead without
    // the bias.
    if (models.decoderJointArgmax) return NemotronMultilingualStepPath::b2;
    throw ASRError::processingFailed("No decode path: need a fused decoder_joint (B1/B3/B2) or bare decoder+joint");
}

// Returns the non-blank tokens of one encoded chunk and advances the state past them. If frame 0
// yields 12, 40 and then blank, the result starts with 12, 40 and frame 1 begins from the state
// that followed 40. A chunk with no frames returns an empty list and leaves the state as it was.
std::vector<std::int64_t> nemotronMultilingualDecodeFrames(const NemotronMultilingualFrameDecode& decode,
                                                           const ml::MultiArray& encoded, const ArrayPtr& projection,
                                                           NemotronMultilingualDecoderState& state) {
    const NemotronMultilingualStepModels& models = decode.models;
    if (encoded.shape().size() != 3 || encoded.dataType() != ml::DataType::float32) {
        throw ASRError::processingFailed("Encoder output " + encoded.describe() + " is not float32 [1, D, T]");
    }
    const std::int64_t frames = encoded.shape()[2];
    if (projection && models.decoderJointNoEncProj) {
        nemotronMultilingualCheckProjection(*projection, frames, "decoder_joint_noencproj");
    }
    // Work happens on a copy, so a step that throws leaves the caller's state at its value before
    // the chunk. Tokens already passed to onToken are not withdrawn.
    NemotronMultilingualDecoderState current = state;
    std::vector<std::int64_t> tokens;
    for (std::int64_t t = 0; t < frames; ++t) {
        const ArrayPtr encoderFrame = frameDecoderEncoderFrame(models, encoded, t);
        const bool useProjection = projection && models.decoderJointNoEncProj;
        const ArrayPtr projectionFrame = useProjection ? frameDecoderProjectionFrame(models, *projection, t) : nullptr;
        // The limit keeps a frame that never produces a blank from looping forever; once it is
        // reached, decoding moves to the next frame.
        for (int symbols = 0; symbols < nemotronMultilingualMaxSymbolsPerFrame;) {
            const auto path =
                nemotronMultilingualStepPath(models, useProjection, nemotronMultilingualCanApplyBias(models, decode.bias));
            NemotronMultilingualStepResult step =
                nemotronMultilingualRunStep(decode, path, current, encoderFrame, projectionFrame, false);
            // A blank discards the h and c of its step, so the state always reflects the last
            // emitted token.
            if (step.token == decode.blankIdx) break;
            tokens.push_back(step.token);
            current.h = std::move(step.h);
            current.c = std::move(step.c);
            current.lastToken = ml::saturatingInteger<std::int32_t>(static_cast<double>(step.token));
            // The frame index counts from the start of this encoded array, not from the start of
            // the stream.
            if (decode.onToken) decode.onToken(step.token, t);
            ++symbols;
        }
    }
    state = std::move(current);
    return tokens;
}

}  // namespace ombrisonic
