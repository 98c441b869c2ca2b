/*
 * Decodes encoder output greedily into tokens: for each frame the joint model picks a token from
 * the encoder frame and the decoder's latest output, and each non-blank token runs the decoder
 * once more. State lives in two pairs of arrays. hState_ and cState_ hold what the last completed
 * decode call left, while workH_ and workC_ change during a call and are copied back at its end.
 * This lets a stream be decoded window by window, with reset between streams.
 */
#include "ombrisonic/asr/unified/UnifiedRnntDecoder.h"

#include <algorithm>
#include <cstring>

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/unified/UnifiedFeatureProviders.h"

namespace ombrisonic {

namespace ml = platform::ml;

namespace {

// Preallocated arrays for every output whose shape the description fixes, so that
// single-frame steps allocate nothing.
ml::PredictionOptions unifiedOutputBackings(const ml::Model& model) {
    ml::PredictionOptions options;
    for (const auto& [name, description] : model.modelDescription().outputDescriptionsByName) {
        const auto& shape = description.shape;
        // An empty shape or a negative dimension gives no fixed size to allocate, so that output
        // gets no backing: {1, 640, 1} gets an array, {1, -1} doesn't.
        if (shape.empty() || std::any_of(shape.begin(), shape.end(), [](std::int64_t d) { return d < 0; })) continue;
        options.outputBackings.emplace(name, std::make_shared<ml::MultiArray>(shape, description.dataType));
    }
    return options;
}

std::shared_ptr<ml::MultiArray> unifiedRequireOutput(const ml::FeatureProvider& output, const std::string& name,
                                                     const char* message) {
    auto array = output.multiArrayValue(name);
    if (!array) throw ASRError::processingFailed(message);
    return array;
}

}  // namespace

void copyUnifiedState(const ml::MultiArray& source, ml::MultiArray& destination) {
    // A copy onto itself has nothing to do, and memcpy must not be given overlapping memory.
    if (&source == &destination) return;
    if (source.dataType() != ml::DataType::float32 || destination.dataType() != ml::DataType::float32 ||
        source.shape() != destination.shape()) {
        throw ASRError::processingFailed("Unified decoder state has an unexpected layout");
    }
    const float* from = source.data<float>();
    float* to = destination.data<float>();
    if (source.isContiguous() && destination.isContiguous()) {
        std::memcpy(to, from, static_cast<std::size_t>(source.count()) * sizeof(float));
        return;
    }
    // With padded strides the raw order can differ between the two arrays, so elements are matched
    // by logical index.
    for (std::int64_t i = 0; i < source.count(); ++i) to[destination.storageOffset(i)] = from[source.storageOffset(i)];
}

UnifiedRnntDecoder::UnifiedRnntDecoder(std::shared_ptr<ml::Model> decoderModel,
                                       std::shared_ptr<ml::Model> jointDecisionModel, UnifiedConfig config)
    : decoderModel_(std::move(decoderModel)),
      jointDecisionModel_(std::move(jointDecisionModel)),
      config_(config),
      lastToken_(static_cast<std::int32_t>(config.blankIdx)) {
    // The parameters were moved from above, so the models have to be read through the members.
    decoderOptions_ = unifiedOutputBackings(*decoderModel_);
    jointOptions_ = unifiedOutputBackings(*jointDecisionModel_);
    hState_ = zeroState();
    cState_ = zeroState();
    workH_ = zeroState();
    workC_ = zeroState();
    targets_ = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 1}, ml::DataType::int32);
    targetLength_ = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
    // Each step feeds exactly one token, so the length is set once here.
    targetLength_->data<std::int32_t>()[0] = 1;
}

std::shared_ptr<ml::MultiArray> UnifiedRnntDecoder::zeroState() const {
    return std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{config_.decoderLayers, 1, config_.decoderHidden},
                                            ml::DataType::float32);
}

// The working pair needs no clearing, because decode overwrites it from hState_ and cState_ before
// its first step.
void UnifiedRnntDecoder::reset() {
    hState_ = zeroState();
    cState_ = zeroState();
    lastToken_ = static_cast<std::int32_t>(config_.blankIdx);
}

// Runs the decoder on one token, with workH_ and workC_ as input state; it doesn't update them.
// The returned arrays may be the shared output backings, which the next call can overwrite, so h
// and c must be copied out of a step before another one runs.
UnifiedRnntDecoder::DecoderStep UnifiedRnntDecoder::decoderStep(std::int32_t token) {
    targets_->data<std::int32_t>()[0] = token;
    const UnifiedDecoderFeatureProvider input(workH_, workC_, targets_, targetLength_);
    const ml::DictionaryFeatureProvider output = decoderModel_->prediction(input, decoderOptions_);
    constexpr const char* failed = "Unified decoder failed";
    return {unifiedRequireOutput(output, "decoder", failed), unifiedRequireOutput(output, "h_out", failed),
            unifiedRequireOutput(output, "c_out", failed)};
}

// Copies one frame into an array that is reused from call to call, so the result holds that frame
// only until the next call. The strides allow for padded layouts: in a packed 1 x 4 x 10 output,
// feature 2 of frame 3 sits at 3 * 1 + 2 * 10 = 23.
const std::shared_ptr<ml::MultiArray>& UnifiedRnntDecoder::encoderStep(const ml::MultiArray& encoderOutput,
                                                                       std::int64_t frame) {
    const std::int64_t features = encoderOutput.shape()[1];
    if (!encoderStep_ || encoderStep_->count() != features) {
        encoderStep_ = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, features, 1}, ml::DataType::float32);
    }
    const std::int64_t featureStride = encoderOutput.strides()[1];
    const std::int64_t frameStride = encoderOutput.strides()[2];
    const float* source = encoderOutput.data<float>();
    float* step = encoderStep_->data<float>();
    for (std::int64_t i = 0; i < features; ++i) step[i] = source[frame * frameStride + i * featureStride];
    return encoderStep_;
}

std::vector<UnifiedRnntDecoder::Emission> UnifiedRnntDecoder::decode(const ml::MultiArray& encoderOutput,
                                                                     std::int64_t startFrame, std::int64_t endFrame,
                                                                     std::int64_t frameOffset) {
    if (encoderOutput.shape().size() != 3 || startFrame < 0 || endFrame < startFrame ||
        endFrame > encoderOutput.shape()[2]) {
        throw ASRError::processingFailed("Unified decoder was given frames outside the encoder output");
    }
    copyUnifiedState(*hState_, *workH_);
    copyUnifiedState(*cState_, *workC_);
    // The saved state is the one from before lastToken_ was fed, so feeding that token again
    // rebuilds the output the previous call ended with. At the start of a stream this feeds the
    // blank with zero state.
    DecoderStep pending = decoderStep(lastToken_);
    std::int32_t current = lastToken_;
    std::vector<Emission> emissions;

    for (std::int64_t t = startFrame; t < endFrame; ++t) {
        const auto& step = encoderStep(encoderOutput, t);
        // The cap ends a frame on which the joint keeps answering with tokens instead of the
        // blank.
        for (std::int64_t symbol = 0; symbol < config_.maxSymbolsPerFrame; ++symbol) {
            const UnifiedJointDecisionFeatureProvider input(step, pending.output);
            const ml::DictionaryFeatureProvider output = jointDecisionModel_->prediction(input, jointOptions_);
            const auto tokenArray =
                unifiedRequireOutput(output, "token_id", "Unified joint decision missing token_id");
            const std::int64_t token = tokenArray->dataType() == ml::DataType::int32
                                           ? tokenArray->data<std::int32_t>()[0]
                                           : static_cast<std::int64_t>(tokenArray->value(0));
            // A blank moves on to the next frame and leaves the decoder's state and output as they
            // are.
            if (token == config_.blankIdx) break;
            float prob = 0.0f;
            if (const auto probArray = output.multiArrayValue("token_prob")) {
                prob = probArray->dataType() == ml::DataType::float32 ? probArray->data<float>()[0]
                                                                      : static_cast<float>(probArray->value(0));
            }
            // Emissions carry stream positions: with a frameOffset of 51, window frame 71 is
            // reported as 122.
            emissions.push_back({token, t + frameOffset, prob});
            // Both copies must come before decoderStep, which reads the working pair as its input
            // state.
            copyUnifiedState(*pending.h, *workH_);
            copyUnifiedState(*pending.c, *workC_);
            current = static_cast<std::int32_t>(token);
            pending = decoderStep(current);
        }
    }

    // Committed only after the whole range succeeded: if a model call throws, the next decode
    // starts from the state this call began with.
    lastToken_ = current;
    copyUnifiedState(*workH_, *hState_);
    copyUnifiedState(*workC_, *cState_);
    return emissions;
}

}  // namespace ombrisonic
