/*
 * Decodes one window of audio into token ids with the four Canary models. The samples pass through
 * the preprocessor and encoder once, giving embeddings and a mask in the layout the decoder takes.
 * A greedy loop then runs the decoder and the projection for each new token, writing it back into
 * the decoder's input until the end token appears or the input is full. State lives in arrays
 * local to one call, so windows don't affect each other. Model outputs are checked for presence,
 * and encoder and decoder states also for shape, before they are read by index.
 */
#include "CanaryWindow.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/canary/CanaryConfig.h"
#include "ombrisonic/asr/canary/CanaryTokens.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Float16.h"
#include "platform/ml/MultiArray.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ombrisonic::canary_window {

namespace {

using platform::ml::DataType;
using platform::ml::DictionaryFeatureProvider;
using platform::ml::MultiArray;
using ArrayPointer = std::shared_ptr<MultiArray>;

// Messages are logged under the category CanaryManager.
const AppLogger& canaryWindowLogger() {
    static const AppLogger logger("CanaryManager");
    return logger;
}

// One element by data type: float32 as is, float16 widened, anything else
// through the generic accessor at its row-major index.
float canaryElement(const MultiArray& array, std::int64_t storageOffset, std::int64_t flatIndex) {
    switch (array.dataType()) {
    case DataType::float32: return array.data<float>()[storageOffset];
    case DataType::float16: return platform::ml::float16ToFloat(array.data<std::uint16_t>()[storageOffset]);
    default: return static_cast<float>(array.value(flatIndex));
    }
}

// Callers must test the pointer before use; they turn a null one into an error that names the
// model, or fall back to a default.
ArrayPointer canaryOutput(const DictionaryFeatureProvider& output, const std::string& name) {
    return output.multiArrayValue(name);
}

// Refuses an output too small for the reads that follow, naming the model.
void canaryRequireShape(const MultiArray& array, const std::string& model, const std::string& output,
                        std::int64_t minimum1, std::int64_t minimum2) {
    const auto& shape = array.shape();
    // The readers index strides 1 and 2 directly, so at least three dimensions must exist before
    // their sizes are compared. Larger sizes pass.
    if (shape.size() < 3 || shape[0] < 1 || shape[1] < minimum1 || shape[2] < minimum2) {
        throw ASRError::processingFailed("Canary " + model + " produced `" + output + "` of shape " +
                                         platform::ml::shapeText(shape) + ", expected at least [1, " +
                                         std::to_string(minimum1) + ", " + std::to_string(minimum2) + "]");
    }
}

// A preallocated float32 backing for an output whose declared shape is fully
// known; none otherwise (the runtime then allocates).
ArrayPointer canaryBacking(const platform::ml::Model& model, const std::string& output) {
    const auto& outputs = model.modelDescription().outputDescriptionsByName;
    const auto found = outputs.find(output);
    if (found == outputs.end() || found->second.dataType != DataType::float32 || found->second.shape.empty())
        return nullptr;
    for (std::int64_t dimension : found->second.shape) {
        // A dimension of zero or less gives no size to allocate, so no backing is offered.
        if (dimension <= 0) return nullptr;
    }
    return std::make_shared<MultiArray>(found->second.shape, DataType::float32);
}

// What the encoder hands to the decode loop. Both arrays are made once per window and passed
// unchanged to each decoder step.
struct CanaryEncoded {
    ArrayPointer embeddings;  // [1, 188, 1024] float32
    ArrayPointer mask;        // [1, 188] float32
};

ArrayPointer canaryInt32Scalar(std::int32_t value) {
    auto array = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::int32);
    array->data<std::int32_t>()[0] = value;
    return array;
}

// The signal array has the full window size whatever the input length; the real sample count
// travels separately as audio_length.
CanaryEncoded canaryEncode(const CanaryModels& models, std::span<const float> window) {
    std::size_t n = window.size();
    if (n > static_cast<std::size_t>(CanaryConfig::maxSamples)) {
        canaryWindowLogger().warning("Audio " + std::to_string(n) + " samples > 15 s window; truncating to " +
                                     std::to_string(CanaryConfig::maxSamples));
        n = CanaryConfig::maxSamples;
    }
    auto signal = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, CanaryConfig::maxSamples}, DataType::float32);
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (n > 0) std::memcpy(signal->data<float>(), window.data(), n * sizeof(float));
    const auto processed = models.preprocessor->prediction(DictionaryFeatureProvider(
        {{"audio_signal", signal}, {"audio_length", canaryInt32Scalar(static_cast<std::int32_t>(n))}}));
    const ArrayPointer features = canaryOutput(processed, "processed");
    const ArrayPointer featureLength = canaryOutput(processed, "processed_length");
    if (!features || !featureLength) throw ASRError::processingFailed("Canary preprocessor produced no `processed`");

    // The length is read through the generic accessor, whatever its element type, and wrapped
    // again as int32 for the encoder. Values beyond the int32 range saturate.
    const auto featuresLengthValue = platform::ml::saturatingInteger<std::int32_t>(featureLength->value(0));
    const auto encoded = models.encoder->prediction(
        DictionaryFeatureProvider({{"features", features}, {"features_length", canaryInt32Scalar(featuresLengthValue)}}));
    const ArrayPointer encoder = canaryOutput(encoded, "encoder");
    if (!encoder) throw ASRError::processingFailed("Canary encoder produced no `encoder`");
    // The encoder's layout is [1, hidden, frames], the reverse of what the decoder takes, so
    // hidden is checked as dimension 1.
    canaryRequireShape(*encoder, "encoder", "encoder", CanaryConfig::encoderHidden, CanaryConfig::encoderFrames);
    // Without a reported length all frames count as valid.
    std::int64_t encodedLength = CanaryConfig::encoderFrames;
    if (const ArrayPointer length = canaryOutput(encoded, "encoder_length"); length && length->count() > 0)
        encodedLength = platform::ml::saturatingInteger<std::int64_t>(length->value(0));

    constexpr std::int64_t frames = CanaryConfig::encoderFrames;
    constexpr std::int64_t hidden = CanaryConfig::encoderHidden;
    CanaryEncoded result;
    result.embeddings = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, frames, hidden}, DataType::float32);
    float* embeddings = result.embeddings->data<float>();
    const auto& strides = encoder->strides();
    // The encoder may return more frames than are used, so the row-major index needs the real
    // width and not the constant.
    const std::int64_t encoderFrames = encoder->shape()[2];
    // Swaps the last two axes. With 1024 hidden values and 188 frames, t = 2 and h = 3 is read
    // from row-major index 3 * 188 + 2 = 566 and written to 2 * 1024 + 3 = 2051. The storage
    // offset goes through the strides instead, because rows may be padded.
    for (std::int64_t t = 0; t < frames; ++t) {
        for (std::int64_t h = 0; h < hidden; ++h) {
            embeddings[t * hidden + h] = canaryElement(*encoder, strides[1] * h + strides[2] * t, h * encoderFrames + t);
        }
    }
    result.mask = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, frames}, DataType::float32);
    // Keeps the count between 1 and the frame total: 0 becomes 1 and 200 becomes 188. At least one
    // frame is thus marked valid even for empty audio, and the fill stays inside the array.
    const std::int64_t valid = std::min<std::int64_t>(std::max<std::int64_t>(encodedLength, 1), frames);
    std::fill_n(result.mask->data<float>(), valid, 1.0f);
    return result;
}

// Takes the best token at each step, with no search over alternatives. The decoder gets the whole
// id sequence each time, so a step depends only on the ids and mask written so far.
std::vector<std::int32_t> canaryDecodeGreedy(const CanaryModels& models, const std::vector<std::int32_t>& prompt,
                                             const CanaryEncoded& encoded) {
    const int length = decoderLength(*models.decoder);
    auto inputIds = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, length}, DataType::int32);
    auto decoderMask = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, length}, DataType::float32);
    auto hidden = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, CanaryConfig::encoderHidden},
                                               DataType::float32);
    std::int32_t* ids = inputIds->data<std::int32_t>();
    float* mask = decoderMask->data<float>();
    // The copy is limited to the decoder's length so that a long prompt can't overrun the arrays.
    const std::size_t filled = std::min(prompt.size(), static_cast<std::size_t>(length));
    std::copy_n(prompt.begin(), filled, ids);
    std::fill_n(mask, filled, 1.0f);
    std::vector<std::int32_t> tokens;
    // A prompt that fills the input leaves no slot for a new token, so the result is empty.
    if (prompt.size() >= static_cast<std::size_t>(length)) return tokens;

    // The options outlive the loop, so an output of fixed float32 shape is offered the same buffer
    // at each step. Its values must therefore be read before the next prediction of that model.
    platform::ml::PredictionOptions decoderOptions;
    if (auto backing = canaryBacking(*models.decoder, "decoder")) decoderOptions.outputBackings["decoder"] = backing;
    platform::ml::PredictionOptions projectionOptions;
    if (auto backing = canaryBacking(*models.projection, "logits")) projectionOptions.outputBackings["logits"] = backing;
    std::vector<float> scores;  // logits that are not dense float32

    // Counts the filled slots, and so is also the index of the next free one. A prompt of 10
    // tokens in a decoder of length 128 leaves room for at most 118 new tokens.
    std::int64_t len = static_cast<std::int64_t>(filled);
    float* hiddenValues = hidden->data<float>();
    while (len < length) {
        const auto decoded = models.decoder->prediction(
            DictionaryFeatureProvider({{"input_ids", inputIds},
                                       {"decoder_mask", decoderMask},
                                       {"encoder_embeddings", encoded.embeddings},
                                       {"encoder_mask", encoded.mask}}),
            decoderOptions);
        const ArrayPointer states = canaryOutput(decoded, "decoder");
        if (!states) throw ASRError::processingFailed("Canary decoder produced no `decoder`");
        // Rows up to the last filled slot are enough; the output need not cover the full decoder
        // length.
        canaryRequireShape(*states, "decoder", "decoder", len, CanaryConfig::encoderHidden);
        const auto& strides = states->strides();
        const std::int64_t width = states->shape()[2];
        // The state at the last filled slot predicts the token after it. With 10 filled slots, row
        // 9 is read here and the new token goes to slot 10.
        for (std::int64_t h = 0; h < CanaryConfig::encoderHidden; ++h) {
            hiddenValues[h] =
                canaryElement(*states, strides[1] * (len - 1) + strides[2] * h, (len - 1) * width + h);
        }

        const auto projected = models.projection->prediction(DictionaryFeatureProvider({{"hidden", hidden}}),
                                                             projectionOptions);
        const ArrayPointer logits = canaryOutput(projected, "logits");
        if (!logits) throw ASRError::processingFailed("Canary projection produced no `logits`");
        std::span<const float> values;
        // Dense float32 logits are viewed in place. Others are copied element by element into
        // scores, which is declared outside the loop so its storage is reused and the view stays
        // valid.
        if (logits->dataType() == DataType::float32 && logits->isContiguous()) {
            values = std::span<const float>(logits->data<float>(), static_cast<std::size_t>(logits->count()));
        } else {
            scores.resize(static_cast<std::size_t>(logits->count()));
            for (std::int64_t i = 0; i < logits->count(); ++i) scores[i] = static_cast<float>(logits->value(i));
            values = scores;
        }
        // The position of the best score is itself the token id.
        const auto token = static_cast<std::int32_t>(CanaryTokens::argmaxIndex(values));
        // Leaves before storing, so the end token does not reach the caller.
        if (token == CanaryConfig::eosId) break;
        tokens.push_back(token);
        // Id and mask must be set together: the mask tells the decoder that this slot now counts.
        ids[len] = token;
        mask[len] = 1.0f;
        ++len;
    }
    return tokens;
}

}  // namespace

int decoderLength(const platform::ml::Model& decoder) {
    const auto& inputs = decoder.modelDescription().inputDescriptionsByName;
    const auto found = inputs.find("input_ids");
    if (found == inputs.end() || found->second.shape.empty() || found->second.shape.back() <= 0)
        return CanaryConfig::maxDecoderSteps;
    // The cap of 1,048,576 keeps the narrowing to int in range and bounds the arrays sized from
    // it.
    return static_cast<int>(std::min<std::int64_t>(found->second.shape.back(), 1 << 20));
}

// Prompt ids are used for decoding only; the encoder's work does not depend on them.
std::vector<std::int32_t> decodeWindow(const CanaryModels& models, const std::vector<std::int32_t>& prompt,
                                       std::span<const float> window) {
    const CanaryEncoded encoded = canaryEncode(models, window);
    return canaryDecodeGreedy(models, prompt, encoded);
}

}  // namespace ombrisonic::canary_window
