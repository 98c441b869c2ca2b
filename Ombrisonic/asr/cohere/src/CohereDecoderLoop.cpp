/*
 * Runs greedy decoding one token at a time, first feeding the prompt and then each predicted token
 * back in. Every step writes the token and position, exposes one more self-attention slot, calls
 * the decoder and carries the updated key/value caches to the next step. Static-mask decoders
 * alternate between two preallocated cache sets, while the others take a growing mask and adopt
 * the caches the decoder returns. Logits matter only from the last prompt token onward.
 */
#include "ombrisonic/asr/cohere/CohereDecoderLoop.h"

#include "ombrisonic/asr/cohere/CohereAsrConfig.h"
#include "ombrisonic/asr/cohere/CohereAsrError.h"
#include "ombrisonic/asr/cohere/CohereEncoder.h"
#include "ombrisonic/asr/cohere/CohereScoreProcessing.h"
#include "platform/concurrency/CancellationError.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace ombrisonic::CohereDecoderLoop {
namespace {

using platform::ml::MultiArray;

// The decoder's token and position inputs are int32, so a value outside that range throws instead
// of wrapping.
int32_t cohereInt32(int64_t value, const char* what) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw CohereAsrError::decodingFailed(fmt::format("{} {} does not fit 32 bits", what, value));
    return static_cast<int32_t>(value);
}

// Axes are batch, heads, slots and head dimension, the order that the layout inspection reads from
// k_cache_0.
std::shared_ptr<MultiArray> cohereZeroCache(const CohereDecoderShape& shape) {
    auto array = std::make_shared<MultiArray>(
        std::vector<int64_t>{1, shape.numKVHeads, shape.cacheLength, shape.headDim}, shape.cacheDataType);
    for (int64_t i = 0; i < array->count(); ++i) array->setValue(i, 0.0);
    return array;
}

}  // namespace

// Returns the generated tokens, without prompt or end token, plus a flag that is true when the
// step limit ended decoding and false when the end token did.
CohereGeneration generateTokens(const std::shared_ptr<MultiArray>& hiddenStates, int64_t validEncoderFrames,
                                const std::vector<int64_t>& prompt, int64_t maxNewTokens, int64_t noRepeatNgram,
                                const platform::ml::Model& decoder, float repetitionPenalty,
                                const CohereDecoderShape& shape, const std::stop_token& stop) {
    // The code below reads prompt[0], and the last prompt step is what produces the first
    // prediction.
    if (prompt.empty()) throw CohereAsrError::decodingFailed("Empty prompt");
    const auto layers = static_cast<size_t>(shape.numDecoderLayers);
    const int64_t encoderFrames = hiddenStates->shape().at(1);
    const auto crossMask = CohereEncoder::makeCrossAttentionMask(encoderFrames, validEncoderFrames, shape.cacheDataType);
    // The limit covers prompt steps too. With a 10-token prompt and a limit of 12, steps 9, 10 and
    // 11 can each yield a token, so at most 3 are generated.
    const int64_t maxSteps = CohereScoreProcessing::maxSteps(shape.cacheLength, static_cast<int64_t>(prompt.size()),
                                                             maxNewTokens);
    const auto promptCount = static_cast<int64_t>(prompt.size());
    std::vector<int64_t> history, generated;
    history.reserve(static_cast<size_t>(std::max<int64_t>(0, shape.cacheLength)));
    generated.reserve(history.capacity());
    int64_t lastToken = prompt[0];

    // These two arrays are allocated once and overwritten on each step. The input dictionaries
    // must refer to these same arrays to see the new values.
    auto inputId = std::make_shared<MultiArray>(std::vector<int64_t>{1, 1}, platform::ml::DataType::int32);
    auto positionId = std::make_shared<MultiArray>(std::vector<int64_t>{1, 1}, platform::ml::DataType::int32);
    std::vector<std::string> kIn, vIn, kOut, vOut;
    for (size_t i = 0; i < layers; ++i) {
        kIn.push_back(fmt::format("k_cache_{}", i));
        vIn.push_back(fmt::format("v_cache_{}", i));
        kOut.push_back(kIn.back() + "_out");
        vOut.push_back(vIn.back() + "_out");
    }
    std::shared_ptr<MultiArray> selfMask;
    if (shape.usesStaticSelfMask) {
        selfMask = std::make_shared<MultiArray>(std::vector<int64_t>{1, 1, 1, shape.cacheLength}, shape.cacheDataType);
        // Every slot starts blocked, and the loop opens one per step, so cache slots not yet
        // filled stay hidden.
        for (int64_t i = 0; i < shape.cacheLength; ++i) selfMask->setValue(i, CohereEncoder::blockedMask);
    }

    // Static-mask decoders: sets A and B, the runtime writing into the set not read.
    // The inputs of both steps are built once per window.
    platform::ml::FeatureDictionary common{{"input_id", inputId},
                                           {"position_id", positionId},
                                           {"encoder_hidden_states", hiddenStates},
                                           {"cross_attention_mask", crossMask}};
    std::vector<std::shared_ptr<MultiArray>> keys[2], values[2];
    platform::ml::FeatureDictionary pingPongInputs[2];
    platform::ml::PredictionOptions pingPongOptions[2];
    const bool pingPong = shape.usesStaticSelfMask;
    // The growing-mask path needs only set 0, because its arrays are replaced by the decoder's
    // outputs.
    for (int set = 0; set < (pingPong ? 2 : 1); ++set)
        for (size_t i = 0; i < layers; ++i) {
            keys[set].push_back(cohereZeroCache(shape));
            values[set].push_back(cohereZeroCache(shape));
        }
    if (pingPong) {
        for (int set = 0; set < 2; ++set) {
            pingPongInputs[set] = common;
            pingPongInputs[set].emplace("attention_mask", selfMask);
            for (size_t i = 0; i < layers; ++i) {
                pingPongInputs[set].emplace(kIn[i], keys[set][i]);
                pingPongInputs[set].emplace(vIn[i], values[set][i]);
                // Outputs of one set land in the other, so a step never overwrites the cache it is
                // reading. Step 0 reads set 0 and writes set 1, then step 1 reads set 1 and writes
                // set 0.
                pingPongOptions[set].outputBackings[kOut[i]] = keys[1 - set][i];
                pingPongOptions[set].outputBackings[vOut[i]] = values[1 - set][i];
            }
        }
    }
    const bool needsScoreProcessing = repetitionPenalty != 1.0f || noRepeatNgram > 0;
    std::vector<float> scores;

    for (int64_t step = 0;; ++step) {
        // Tested before any work, so the step index never reaches maxSteps inside the decoder
        // call.
        if (step == maxSteps) return {std::move(generated), true};
        platform::checkCancellation(stop);
        const int64_t token = step < promptCount ? prompt[static_cast<size_t>(step)] : lastToken;
        inputId->data<int32_t>()[0] = cohereInt32(token, "Token id");
        positionId->data<int32_t>()[0] = cohereInt32(step, "Position");
        // History holds prompt and generated tokens alike. Pushing before scoring makes the token
        // being fed count towards the repetition rules.
        history.push_back(token);

        platform::ml::DictionaryFeatureProvider outputs;
        if (pingPong) {
            // Must happen before the prediction so that the current token can attend to its own
            // slot. Earlier slots remain open, and both input sets share this one mask.
            selfMask->setValue(step, 0.0);
            const int set = static_cast<int>(step % 2);
            outputs = decoder.prediction(platform::ml::DictionaryFeatureProvider(pingPongInputs[set]),
                                         pingPongOptions[set]);
            // Confirms that each cache was reported as an output. The returned arrays are not
            // kept, as the next step reads the backing set directly.
            for (size_t i = 0; i < layers; ++i)
                for (const auto* name : {&kOut[i], &vOut[i]})
                    if (!outputs.multiArrayValue(*name))
                        throw CohereAsrError::decodingFailed("Missing updated cache " + *name);
        } else {
            // Works on a copy because the mask and caches change each step, while common must stay
            // free of them. The mask length is step + 1, all of it open.
            auto inputs = common;
            auto mask = std::make_shared<MultiArray>(std::vector<int64_t>{1, 1, 1, step + 1}, shape.cacheDataType);
            for (int64_t i = 0; i <= step; ++i) mask->setValue(i, 0.0);
            inputs.emplace("attention_mask", mask);
            for (size_t i = 0; i < layers; ++i) {
                inputs.emplace(kIn[i], keys[0][i]);
                inputs.emplace(vIn[i], values[0][i]);
            }
            outputs = decoder.prediction(platform::ml::DictionaryFeatureProvider(std::move(inputs)));
            for (size_t i = 0; i < layers; ++i) {
                auto k = outputs.multiArrayValue(kOut[i]);
                auto v = outputs.multiArrayValue(vOut[i]);
                if (!k || !v) throw CohereAsrError::decodingFailed(fmt::format("Missing updated cache for layer {}", i));
                // The returned arrays become the next step's inputs, which is how the cache grows
                // on this path.
                keys[0][i] = std::move(k);
                values[0][i] = std::move(v);
            }
        }

        int64_t next = 0;
        // While prompt tokens remain, the next one is forced and the logits are ignored. A
        // 10-token prompt is first scored at step 9.
        if (step < promptCount - 1) {
            next = prompt[static_cast<size_t>(step + 1)];
        } else {
            const auto logits = outputs.multiArrayValue("logits");
            if (!logits) throw CohereAsrError::decodingFailed("Decoder output missing 'logits'");
            // Reading logits in place needs contiguous float32 data and no score changes.
            // Otherwise they are copied to scores, which the two rules modify before argmax.
            if (!needsScoreProcessing && logits->dataType() == platform::ml::DataType::float32 && logits->isContiguous()) {
                next = CohereScoreProcessing::argmax({logits->data<float>(), static_cast<size_t>(logits->count())});
            } else {
                CohereEncoder::readFloats(*logits, scores);
                CohereScoreProcessing::applyRepetitionPenalty(scores, history, repetitionPenalty);
                CohereScoreProcessing::applyNoRepeatNgram(scores, history, noRepeatNgram);
                next = CohereScoreProcessing::argmax(scores);
            }
        }
        lastToken = next;
        if (step < promptCount - 1) continue;
        // Checked before the push, which keeps the end token out of the result.
        if (next == CohereAsrConfig::SpecialTokens::eosToken) return {std::move(generated), false};
        generated.push_back(next);
    }
}

}  // namespace ombrisonic::CohereDecoderLoop
