/*
 * Runs a whole synthesis: the prompt passes once through the prefill model, the decode model then
 * produces one token at a time, and the codec model turns the resulting codes into audio samples.
 * synthesize drives this order, and copyPrefillCache must fill the decode state before the first
 * step, because the steps continue from that cache. Each set of logits goes through floatValues to
 * sampleToken, which picks the next token. Every synthesize call makes its own state, arrays and
 * random state, and takes only the models from the object.
 */
#include "ombrisonic/tts/neutts/NeuTtsSynthesizer.h"

#include "NeuTtsModelShapes.h"

#include "ombrisonic/tts/frontend/SplitMix64.h"
#include "ombrisonic/tts/neutts/NeuTtsPrompt.h"

#include "platform/concurrency/CancellationError.h"
#include "platform/ml/Float16.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace ombrisonic {

namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;
namespace K = NeuTtsConstants;

double neuTtsSecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::shared_ptr<MultiArray> neuTtsIntArray(std::vector<std::int64_t> shape) {
    return std::make_shared<MultiArray>(std::move(shape), DataType::int32);
}

// Throws instead of narrowing silently, which would hand the model a different id.
std::int32_t neuTtsInt32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        throw std::out_of_range("token id " + std::to_string(value) + " does not fit the model's int32 input");
    }
    return static_cast<std::int32_t>(value);
}

// count values of source from flat index first into a float16 state array.
void neuTtsCopyBlock(const MultiArray& source, std::int64_t first, std::int64_t count, MultiArray& target) {
    // Writes through a raw pointer, so target must be a contiguous float16 array with room for
    // count values. copyPrefillCache checks this before the call.
    auto* destination = target.data<std::uint16_t>();
    if (source.isContiguous() && source.dataType() == DataType::float32) {
        platform::ml::convertFloatToFloat16(source.data<float>() + first, destination, static_cast<std::size_t>(count));
    } else if (source.isContiguous() && source.dataType() == DataType::float16) {
        std::memcpy(destination, source.data<std::uint16_t>() + first, static_cast<std::size_t>(count) * 2);
    } else {
        // A source with gaps in memory cannot be read through a plain pointer, so each value is
        // fetched by its flat index. This is the slow path.
        for (std::int64_t i = 0; i < count; ++i) {
            destination[i] = platform::ml::floatToFloat16(static_cast<float>(source.value(first + i)));
        }
    }
}

}  // namespace

// Samples from the topK largest logits after a softmax with temperature. A topK of 0 or less acts
// as 1, which always takes the largest logit. The suppressed id can never be chosen. If no logit
// is above negative infinity, as with empty logits, the result is -1.
std::int64_t NeuTtsSynthesizer::sampleToken(std::span<const float> logits, std::int64_t topK,
                                            std::optional<std::int64_t> suppressed, std::uint64_t& state,
                                            float temperature) {
    const auto size = static_cast<std::int64_t>(logits.size());
    // No slot at all, or slots that could only stay empty (id -1), are never useful.
    const std::int64_t k = std::clamp<std::int64_t>(topK, 1, std::max<std::int64_t>(size, 1));
    std::vector<std::int64_t> ids(static_cast<std::size_t>(k), -1);
    std::vector<float> values(static_cast<std::size_t>(k), -std::numeric_limits<float>::infinity());
    std::size_t b = 0;
    for (std::int64_t i = 0; i < size; ++i) {
        if (suppressed && i == *suppressed) continue;
        const float logit = logits[static_cast<std::size_t>(i)];
        // b is the slot with the smallest kept value, so one comparison decides whether a logit
        // gets in. With k = 2 and logits 1, 5, 3, the slots hold 1 and 5, then 3 replaces 1. The
        // negated test also skips NaN, and on a tie the earlier id stays.
        if (!(logit > values[b])) continue;
        ids[b] = i;
        values[b] = logit;
        b = static_cast<std::size_t>(std::min_element(values.begin(), values.end()) - values.begin());
    }
    // With the maximum subtracted, the largest exponent is 0 and exp cannot overflow for finite
    // logits. The floor on temperature avoids a division by zero, so 0 or a negative value comes
    // close to always picking the largest logit.
    const float m = *std::max_element(values.begin(), values.end());
    const float inverse = 1.0F / std::max(temperature, 1e-6F);
    std::vector<float> weights(values.size(), 0.0F);
    float sum = 0.0F;
    for (std::size_t j = 0; j < values.size(); ++j) {
        // Slots can stay empty, for instance when topK equals the vocabulary size and one id is
        // suppressed. They keep weight 0.
        if (ids[j] >= 0) weights[j] = std::exp((values[j] - m) * inverse);
        sum += weights[j];
    }
    // Written as a negation so that a NaN sum also ends here. The random state is not advanced in
    // this case.
    if (!(sum > 0.0F)) return ids[0];
    for (auto& w : weights) w /= sum;
    SplitMix64 generator(state);
    // The draw walks through the weights until u is used up. With weights 0.5, 0.3 and 0.2 and u =
    // 0.6, the first leaves 0.1 and the second takes it below zero, so the second id is returned.
    auto u = static_cast<float>(generator.uniform());
    // Handing the state back lets the next call continue the sequence instead of repeating the
    // same draw.
    state = generator.state();
    for (std::size_t j = 0; j < weights.size(); ++j) {
        u -= weights[j];
        if (u <= 0.0F) return ids[j];
    }
    // Reached when rounding leaves u slightly above zero after the last weight.
    return ids.back();
}

// Contiguous arrays are converted in bulk; float arrays with gaps fall through to the loop at the
// end. Other data types are reported as an error, not converted.
std::vector<float> NeuTtsSynthesizer::floatValues(const MultiArray& array) {
    std::vector<float> out(static_cast<std::size_t>(array.count()));
    if (array.dataType() == DataType::float16) {
        if (array.isContiguous()) {
            platform::ml::convertFloat16ToFloat(array.data<std::uint16_t>(), out.data(), out.size());
            return out;
        }
    } else if (array.dataType() == DataType::float32) {
        if (array.isContiguous()) {
            std::copy_n(array.data<float>(), out.size(), out.data());
            return out;
        }
    } else {
        throw SynthesisError::missingOutput("unexpected dataType " +
                                            std::to_string(platform::ml::rawValue(array.dataType())));
    }
    for (std::int64_t i = 0; i < array.count(); ++i) out[static_cast<std::size_t>(i)] = static_cast<float>(array.value(i));
    return out;
}

// The prefill returns the keys of all layers in one array, and the values in another, with
// cacheBlock elements per layer. The decode state holds one array per layer, kv_k_0, kv_v_0 and so
// on, so layer n is copied from flat index n * block. The source sizes are checked first, which
// keeps the last layer's read within the array.
void NeuTtsSynthesizer::copyPrefillCache(platform::ml::ModelState& state, const MultiArray& keys,
                                         const MultiArray& values, const NeuTtsGeometry& geometry) {
    const std::int64_t block = geometry.cacheBlock();
    const auto checkSource = [&](const MultiArray& source, const char* name) {
        const bool isFloat = source.dataType() == DataType::float32 || source.dataType() == DataType::float16;
        if (!isFloat || source.count() < geometry.layerCount * block) throw SynthesisError::missingOutput(name);
    };
    checkSource(keys, "kv_k");
    checkSource(values, "kv_v");
    for (std::int64_t layer = 0; layer < geometry.layerCount; ++layer) {
        for (const auto& [prefix, source] : {std::pair{"kv_k_", &keys}, std::pair{"kv_v_", &values}}) {
            const std::string name = prefix + std::to_string(layer);
            const auto target = state.multiArrayForState(name);
            // The count must match exactly: a smaller target would be overrun by the raw copy, and
            // a larger one would be filled only in part.
            if (!target || target->dataType() != DataType::float16 || !target->isContiguous() ||
                target->count() != block) {
                throw SynthesisError::missingOutput(name);
            }
            neuTtsCopyBlock(*source, layer * block, block, *target);
        }
    }
}

// Codes past maxCodecCodes are not decoded, so the audio ends there, while the codeCount that
// synthesize reports is taken before this cut.
std::vector<float> NeuTtsSynthesizer::decodeAudio(std::span<const std::int64_t> codes) const {
    const auto n = std::min<std::int64_t>(static_cast<std::int64_t>(codes.size()), K::maxCodecCodes);
    auto input = neuTtsIntArray({1, n});
    auto* data = input->data<std::int32_t>();
    for (std::int64_t i = 0; i < n; ++i) data[i] = neuTtsInt32(codes[static_cast<std::size_t>(i)]);
    const auto outputs = models_.codec->prediction(platform::ml::DictionaryFeatureProvider({{"codes", input}}));
    const auto audio = outputs.multiArrayValue("audio");
    if (!audio) throw SynthesisError::missingOutput("audio");
    return floatValues(*audio);
}

NeuTtsSynthesizer::Result NeuTtsSynthesizer::synthesize(std::string_view text, std::string_view speaker,
                                                        std::string_view emotion, float temperature,
                                                        std::int64_t topK, std::uint64_t seed,
                                                        std::stop_token stop) const {
    // Checked before the name becomes part of a file path, so an unlisted speaker gives this error
    // and not one about a file.
    if (!NeuTtsPrompt::isSpeaker(speaker)) throw NeuTtsPrompt::PromptError::unknownSpeaker(std::string(speaker));
    const auto& tokenizer = *models_.tokenizer;
    const auto sample =
        NeuTtsPrompt::SpeakerReference::read(models_.repoDir / ("samples/" + std::string(speaker) + ".json"));
    const auto prompt = NeuTtsPrompt::build(tokenizer, text, sample.codes, sample.text, emotion);
    const auto promptLength = static_cast<std::int64_t>(prompt.size());
    // Looked up before any model runs, so a tokenizer without the end token fails early.
    const auto endToken = NeuTtsPrompt::requireTokenId("<|SPEECH_GENERATION_END|>", tokenizer);

    Result result;
    const auto state = models_.decode->makeState();
    std::vector<float> logits;
    {
        // The prefill's outputs are dropped once the cache is in the state.
        const auto t0 = std::chrono::steady_clock::now();
        // The model takes a fixed length, so only the first promptLength entries are written and
        // input_len tells how many count. build has already limited the prompt to prefillLength,
        // which keeps the loop inside the array.
        auto ids = neuTtsIntArray({1, K::prefillLength});
        auto* idData = ids->data<std::int32_t>();
        for (std::int64_t i = 0; i < promptLength; ++i) idData[i] = neuTtsInt32(prompt[static_cast<std::size_t>(i)]);
        auto length = neuTtsIntArray({1});
        length->data<std::int32_t>()[0] = static_cast<std::int32_t>(promptLength);
        const auto outputs =
            models_.prefill->prediction(platform::ml::DictionaryFeatureProvider({{"input_ids", ids}, {"input_len", length}}));
        const auto last = outputs.multiArrayValue("logits_last");
        const auto keys = outputs.multiArrayValue("kv_k");
        const auto values = outputs.multiArrayValue("kv_v");
        if (!last || !keys || !values) throw SynthesisError::missingOutput("logits_last/kv_k/kv_v");
        result.prefillSeconds = neuTtsSecondsSince(t0);
        copyPrefillCache(*state, *keys, *values, models_.geometry);
        // These logits belong to the last prompt token, so the first new token is sampled without
        // a decode step.
        logits = floatValues(*last);
    }

    const auto t1 = std::chrono::steady_clock::now();
    std::uint64_t random = seed;
    std::vector<std::int64_t> generated;
    // The prepared step is bound to these two arrays. The loop must write into them; replacing
    // them with new arrays would leave the step reading the old ones.
    auto stepId = neuTtsIntArray({1, 1});
    auto position = neuTtsIntArray({1});
    // Bound once: a step writes two one-element inputs and reads the logits.
    platform::ml::PreparedPrediction step(
        *models_.decode, platform::ml::DictionaryFeatureProvider({{"input_ids", stepId}, {"cur_len", position}}), *state);
    const auto logitsIndex = step.outputIndex("logits");
    if (logitsIndex == platform::ml::PreparedPrediction::npos) throw SynthesisError::missingOutput("logits");
    // p is the context position of the token being sampled, starting right after the prompt. The
    // loop ends at the end token or when the context is full; in the second case the audio made so
    // far is still used.
    for (std::int64_t p = promptLength; p < K::maxContext - 1; ++p) {
        platform::checkCancellation(stop);
        // Until minNewTokens tokens exist, the end token is suppressed so that the model cannot
        // stop at once.
        const bool early = static_cast<std::int64_t>(generated.size()) < K::minNewTokens;
        const auto token = sampleToken(logits, topK, early ? std::optional(endToken) : std::nullopt, random, temperature);
        generated.push_back(token);
        // The end token is already in generated, so tokenCount includes it, but it is not fed to
        // the model.
        if (token == endToken) break;
        stepId->data<std::int32_t>()[0] = neuTtsInt32(token);
        position->data<std::int32_t>()[0] = static_cast<std::int32_t>(p);
        step.run();
        const auto& output = step.output(logitsIndex);
        if (!output) throw SynthesisError::missingOutput("logits");
        logits = floatValues(*output);
    }
    result.decodeSeconds = neuTtsSecondsSince(t1);
    result.tokenCount = static_cast<std::int64_t>(generated.size());

    const auto codes = NeuTtsPrompt::extractCodes(tokenizer, generated);
    // Possible when none of the generated tokens is a speech token. The codec is then not run.
    if (codes.empty()) throw SynthesisError::noSpeechGenerated();
    result.codeCount = static_cast<std::int64_t>(codes.size());
    const auto t2 = std::chrono::steady_clock::now();
    result.samples = decodeAudio(codes);
    result.codecSeconds = neuTtsSecondsSince(t2);
    return result;
}

}  // namespace ombrisonic
