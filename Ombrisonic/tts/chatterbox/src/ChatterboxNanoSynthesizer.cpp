/*
 * Runs the whole Nano pipeline for one text: embed, prefill, sample and decode token by token,
 * then flow to mel and vocoder to samples. The key and value caches from prefill are copied into
 * the decode state, which is handed to each decode step. One generator, seeded by the caller,
 * serves sampling, flow and vocoder in that order, so adding or moving a draw changes what follows
 * it. Each stage has its own clock, whose reading goes into the result.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxNanoSynthesizer.h"

#include "ChatterboxArrays.h"
#include "ChatterboxModelShapes.h"
#include "ChatterboxNanoSampling.h"
#include "ChatterboxSynthesisSteps.h"

#include "ombrisonic/tts/chatterbox/ChatterboxError.h"
#include "ombrisonic/tts/frontend/SplitMix64.h"

#include "platform/concurrency/CancellationError.h"

#include <algorithm>

namespace ombrisonic {

namespace {

namespace NanoK = ChatterboxNanoConstants;

// The first vocabulary-size scores of a logits output.
std::vector<float> chatterboxNanoScores(const platform::ml::MultiArray& logits) {
    // Both callers pass an output that requireOutput has found to hold at least outputVocabSize
    // values, so resize only cuts and does not pad with zeros.
    auto scores = readFloats(logits);
    scores.resize(static_cast<std::size_t>(NanoK::outputVocabSize));
    return scores;
}

}  // namespace

ChatterboxNanoSynthesizer::Result ChatterboxNanoSynthesizer::synthesize(std::string_view text, std::int64_t topK,
                                                                        std::uint64_t seed, float temperature,
                                                                        float topP, float repetitionPenalty,
                                                                        std::stop_token stop) const {
    const auto& tables = *models_.assets.tables;
    const auto& voice = *models_.assets.voice;
    const auto& geometry = models_.geometry;
    const std::int64_t hidden = geometry.hiddenSize;

    const auto ids = models_.assets.tokenizer->encode(ChatterboxNanoTokenizer::normalizePunctuation(text));
    const std::int64_t condRows = voice.condEmb.rows;
    const auto idCount = static_cast<std::int64_t>(ids.size());
    // The extra row is the start token: 34 condition rows and 20 ids, for instance, give 55. The
    // error below reports the room left for ids once the condition rows and that start row are
    // taken off.
    const std::int64_t length = condRows + idCount + 1;
    if (length > NanoK::prefillLength) throw ChatterboxError::textTooLong(idCount, NanoK::prefillLength - 1 - condRows);

    SplitMix64 generator(seed);
    Result result;

    auto embeds = chatterbox_steps::floatInput({1, NanoK::prefillLength, hidden});
    float* position = embeds->data<float>();
    // Rows are laid down as condition, text ids, start token. Rows after that are not written
    // here; input_len carries the number of filled ones to prefill.
    position = std::copy(voice.condEmb.values.begin(), voice.condEmb.values.end(), position);
    for (const auto id : ids) position = std::copy_n(tables.textEmb.row(id), hidden, position);
    std::copy_n(tables.speechEmb.row(NanoK::startSpeechToken), hidden, position);

    const std::int64_t block = chatterbox_shapes::cacheBlock(geometry, 1, NanoK::maxContext);
    const std::string prefillMissing = "prefill outputs missing";
    // The prefill's outputs are dropped once the cache is in the state.
    auto state = models_.decode->makeState();
    std::vector<float> scores;
    {
        chatterbox_steps::StageClock prefillClock;
        const auto prefillOutputs = models_.prefill->prediction(platform::ml::DictionaryFeatureProvider(
            {{"inputs_embeds", embeds}, {"input_len", chatterbox_steps::scalarInput(length)}}));
        const auto logits =
            chatterbox_shapes::requireOutput(prefillOutputs, "logits", NanoK::outputVocabSize, prefillMissing);
        const auto keys =
            chatterbox_shapes::requireOutput(prefillOutputs, "kv_k", geometry.layerCount * block, prefillMissing);
        const auto values =
            chatterbox_shapes::requireOutput(prefillOutputs, "kv_v", geometry.layerCount * block, prefillMissing);
        result.prefillSeconds = prefillClock.seconds();
        chatterbox_steps::copyCacheIntoState(*keys, *values, geometry.layerCount, block, *state);
        scores = chatterboxNanoScores(*logits);
    }
    chatterbox_steps::StageClock decodeClock;

    const auto promptCount = static_cast<std::int64_t>(voice.promptTokens.size());
    const std::int64_t tokenBucket = flowTokenBucket(models_.capacity);
    // The last step runs at position length + steps - 1, which is at most maxContext - 2, so
    // decoding stays inside the cache.
    const std::int64_t steps = std::min(NanoK::maxContext - 1 - length, NanoK::maxNewTokens);
    // Prompt, speech and trailing silence share the flow's token bucket. The floor of 3 applies
    // before the silence is taken off. Going over the limit throws in the loop instead of cutting
    // the speech short.
    const std::int64_t speechLimit = std::max<std::int64_t>(3, tokenBucket - promptCount) - NanoK::silenceTokenCount;

    // stepInput holds both arrays by pointer, and the loop overwrites their contents, so each
    // prediction sees the new token without a new input being built.
    auto stepEmbeds = chatterbox_steps::floatInput({1, 1, hidden});
    auto currentLength = chatterbox_steps::intInput({1});
    const platform::ml::DictionaryFeatureProvider stepInput(
        {{"inputs_embeds", stepEmbeds}, {"cur_len", currentLength}});
    platform::ml::PredictionOptions stepOptions;
    // When no declared dimension is negative, the size is fixed and one logits array can serve
    // each step. This relies on chatterboxNanoScores copying the values out before the next
    // prediction overwrites them.
    if (const auto& declared = models_.decode->modelDescription().outputDescriptionsByName.at("logits");
        std::none_of(declared.shape.begin(), declared.shape.end(), [](std::int64_t d) { return d < 0; })) {
        stepOptions.outputBackings["logits"] =
            std::make_shared<platform::ml::MultiArray>(declared.shape, declared.dataType);
    }

    std::vector<std::int64_t> generated;
    std::vector<std::int64_t> speech;
    const std::vector<std::int64_t> startHistory{NanoK::startSpeechToken};
    for (std::int64_t k = 0; k < steps;) {
        // A stop request takes effect here, between decode steps; the prefill, flow and vocoder
        // calls are not given the token.
        platform::checkCancellation(stop);
        // The first draw has nothing generated yet, so the repetition penalty sees the start
        // token. From the second draw on, only sampled tokens count.
        const auto& history = generated.empty() ? startHistory : generated;
        const auto token = chatterboxNanoSample(scores, history, topK, generator, temperature, topP, repetitionPenalty);
        generated.push_back(token);
        // The stop token is counted in sampledTokenCount but is neither spoken nor fed back to
        // decode.
        if (token == NanoK::stopSpeechToken) break;
        // Ids from speechVocabSize upward stay in the history and are fed to decode, yet do not
        // reach the flow.
        if (token < NanoK::speechVocabSize) speech.push_back(token);
        if (static_cast<std::int64_t>(speech.size()) > speechLimit) {
            throw ChatterboxError::generationTooLong(static_cast<std::int64_t>(speech.size()), speechLimit);
        }
        std::copy_n(tables.speechEmb.row(token), hidden, stepEmbeds->data<float>());
        // k counts finished decode steps. With length 55 the prefill covered positions 0 to 54, so
        // the first sampled token goes to 55.
        currentLength->data<std::int32_t>()[0] = static_cast<std::int32_t>(length + k);
        const auto outputs = models_.decode->prediction(stepInput, *state, stepOptions);
        scores = chatterboxNanoScores(
            *chatterbox_shapes::requireOutput(outputs, "logits", NanoK::outputVocabSize, "decode outputs missing"));
        ++k;
    }
    result.sampledTokenCount = static_cast<std::int64_t>(generated.size());
    result.decodeSeconds = decodeClock.seconds();
    // Happens, for example, when the very first draw is the stop token.
    if (speech.empty()) throw ChatterboxError::processingFailed("no speech tokens generated");

    std::vector<std::int64_t> tokens = speech;
    // The silence is part of speechTokenCount and of the frame count below; speechLimit has
    // already set room aside for it.
    tokens.insert(tokens.end(), NanoK::silenceTokenCount, NanoK::silenceToken);
    const auto tokenCount = static_cast<std::int64_t>(tokens.size());
    const std::int64_t frameBucket = melFrameBucket(models_.capacity);

    chatterbox_steps::StageClock flowClock;
    const auto mel = chatterbox_steps::runFlow(*models_.flow, voice, tokens, tokenBucket, frameBucket, generator);
    result.flowSeconds = flowClock.seconds();

    chatterbox_steps::StageClock vocoderClock;
    // Two mel frames are passed per token, so 50 tokens, silence included, make 100.
    result.samples = chatterbox_steps::runVocoder(*models_.vocoder, *mel, 2 * tokenCount, promptCount, frameBucket,
                                                  NanoK::hiftHarmonics, generator);
    result.vocoderSeconds = vocoderClock.seconds();
    result.speechTokenCount = tokenCount;
    return result;
}

}  // namespace ombrisonic
