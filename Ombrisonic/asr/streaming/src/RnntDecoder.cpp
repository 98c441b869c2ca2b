/*
 * Turns encoder frames into token ids by greedy transducer decoding and stops at the
 * end-of-utterance token. decodeWithEOU takes one frame at a time and calls step on it repeatedly;
 * a step runs either the fused model or the prediction model followed by the joint model, and
 * returns a token with candidate recurrent states. Those states and the last token are taken over
 * for real tokens alone. They persist between calls, so successive chunks continue one hypothesis
 * until resetState. Nothing here locks, so calls on one instance must not overlap.
 */
#include "ombrisonic/asr/streaming/RnntDecoder.h"

#include "ombrisonic/asr/streaming/EncoderCacheManager.h"

#include <algorithm>
#include <utility>

namespace ombrisonic {

namespace ml = platform::ml;

namespace {

std::shared_ptr<ml::MultiArray> rnntRequireOutput(const ml::FeatureProvider& output, const std::string& name) {
    auto array = output.multiArrayValue(name);
    if (!array) throw RnntDecoderError::missingOutput(name);
    return array;
}

std::int32_t rnntReadToken(const ml::FeatureProvider& output) {
    const auto array = rnntRequireOutput(output, "token_id");
    // An empty array counts as a missing output, which keeps the read of element 0 in range.
    if (array->count() < 1) throw RnntDecoderError::missingOutput("token_id");
    return ml::saturatingInteger<std::int32_t>(array->value(std::int64_t{0}));
}

// The prediction output's last step when it carries several: [1, D, steps] -> [1, D, 1].
std::shared_ptr<ml::MultiArray> rnntLastStep(const std::shared_ptr<ml::MultiArray>& decoder) {
    const auto& shape = decoder->shape();
    // An array with one step, or with another rank, is passed on as it is. From [1, 4, 3] the loop
    // below copies the four values at step index 2 into a [1, 4, 1] array.
    if (shape.size() != 3 || shape[2] < 2) return decoder;
    auto last = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, shape[1], 1}, ml::DataType::float32);
    float* out = last->data<float>();
    for (std::int64_t i = 0; i < shape[1]; ++i) out[i] = static_cast<float>(decoder->value({0, i, shape[2] - 1}));
    return last;
}

}  // namespace

// The step's decision from `tokenOutput`, its candidate states from `stateOutput`.
RnntDecoder::StepResult RnntDecoder::stepFrom(const ml::FeatureProvider& tokenOutput,
                                              const ml::FeatureProvider& stateOutput) {
    StepResult result;
    result.token = rnntReadToken(tokenOutput);
    result.h = rnntRequireOutput(stateOutput, "h_out");
    result.c = rnntRequireOutput(stateOutput, "c_out");
    return result;
}

// The base class is initialized before the member, so the message is built before name is moved
// from.
RnntDecoderError::RnntDecoderError(std::string name)
    : std::runtime_error("RNNT decoder missing expected output: " + name), name_(std::move(name)) {}

RnntDecoderError RnntDecoderError::missingOutput(const std::string& name) { return RnntDecoderError(name); }

RnntDecoder::RnntDecoder(std::shared_ptr<ml::Model> decoderModel, std::shared_ptr<ml::Model> jointModel,
                         std::shared_ptr<ml::Model> fusedModel)
    : decoderModel_(std::move(decoderModel)), jointModel_(std::move(jointModel)), fusedModel_(std::move(fusedModel)) {
    if (!fusedModel_ && (!decoderModel_ || !jointModel_)) {
        throw std::invalid_argument("the RNNT decoder needs a prediction and a joint model, or a fused one");
    }
    resetState();
}

void RnntDecoder::resetState() {
    hState_ = EncoderCacheManager::createZeroArray({layers, 1, hiddenSize}, ml::DataType::float32);
    cState_ = EncoderCacheManager::createZeroArray({layers, 1, hiddenSize}, ml::DataType::float32);
    // With no token emitted yet, the blank id is what targetsArray feeds to the first step.
    lastToken_ = blankId;
}

RnntDecoder::DecodeResult RnntDecoder::decodeWithEOU(const ml::MultiArray& encoderOutput, std::int64_t /*timeOffset*/,
                                                     std::int64_t skipFrames, std::optional<std::int64_t> validOutLen) {
    const auto& shape = encoderOutput.shape();
    if (shape.size() != 3 || shape[0] != 1) {
        throw std::invalid_argument("the encoder output must be [1, H, T], not " + ml::shapeText(shape));
    }
    if (skipFrames < 0) throw std::invalid_argument("skipFrames must not be negative");
    const std::int64_t features = shape[1];
    const std::int64_t frames = shape[2];
    // validOutLen can only shorten the range: for 8 frames, 5 gives a limit of 5 and 20 gives 8. A
    // limit at or below skipFrames, negative ones included, yields an empty result.
    const std::int64_t limit = validOutLen && *validOutLen < frames ? *validOutLen : frames;

    DecodeResult result;
    if (limit <= skipFrames) return result;

    for (std::int64_t t = skipFrames; t < limit; ++t) {
        auto encoderStep =
            std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, features, 1}, ml::DataType::float32);
        float* stepData = encoderStep->data<float>();
        // A frame is one column across the feature rows of [1, H, T], so it is gathered value by
        // value into the [1, H, 1] input a step takes.
        for (std::int64_t i = 0; i < features; ++i) stepData[i] = static_cast<float>(encoderOutput.value({0, i, t}));

        // The cap ends a frame on which the model keeps emitting tokens without a blank; decoding
        // then goes on with the next frame.
        for (std::int64_t symbol = 0; symbol < maxSymbolsPerStep; ++symbol) {
            StepResult next = step(encoderStep);
            if (next.token == eouId) {
                // The state stays as the last real token left it.
                result.eouDetected = true;
                // Tokens found before the end of utterance are returned, and the remaining frames
                // of this output are not decoded.
                return result;
            }
            // A blank moves on to the next frame and drops the candidate states, so the next step
            // starts from the same token and states.
            if (next.token == blankId) break;
            result.tokenIds.push_back(next.token);
            // The index counts from the first frame of this encoder output, skipped frames
            // included.
            result.tokenFrames.push_back(t);
            lastToken_ = next.token;
            hState_ = std::move(next.h);
            cState_ = std::move(next.c);
        }
    }
    return result;
}

// Changes no decoder state; decodeWithEOU decides whether the candidate states are kept.
RnntDecoder::StepResult RnntDecoder::step(const std::shared_ptr<ml::MultiArray>& encoderStep) const {
    return fusedModel_ ? fusedStep(encoderStep) : splitStep(encoderStep);
}

std::shared_ptr<ml::MultiArray> RnntDecoder::targetsArray() const {
    auto targets = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 1}, ml::DataType::int32);
    targets->data<std::int32_t>()[0] = lastToken_;
    return targets;
}

RnntDecoder::StepResult RnntDecoder::fusedStep(const std::shared_ptr<ml::MultiArray>& encoderStep) const {
    const ml::DictionaryFeatureProvider input(
        {{"targets", targetsArray()}, {"h_in", hState_}, {"c_in", cState_}, {"encoder_step", encoderStep}});
    const ml::DictionaryFeatureProvider output = fusedModel_->prediction(input);
    return stepFrom(output, output);
}

RnntDecoder::StepResult RnntDecoder::splitStep(const std::shared_ptr<ml::MultiArray>& encoderStep) const {
    auto targetLength = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
    // Each step feeds exactly one target token, the last one emitted.
    targetLength->data<std::int32_t>()[0] = 1;
    const ml::DictionaryFeatureProvider decoderInput(
        {{"targets", targetsArray()}, {"target_length", targetLength}, {"h_in", hState_}, {"c_in", cState_}});
    const ml::DictionaryFeatureProvider decoderOutput = decoderModel_->prediction(decoderInput);
    const auto decoderStep = rnntLastStep(rnntRequireOutput(decoderOutput, "decoder"));

    const ml::DictionaryFeatureProvider jointInput({{"encoder_step", encoderStep}, {"decoder_step", decoderStep}});
    // The token comes from the joint model but the recurrent states from the prediction model, so
    // two providers are passed, where fusedStep passes one twice.
    return stepFrom(jointModel_->prediction(jointInput), decoderOutput);
}

}  // namespace ombrisonic
