/*
 * Turns text into speech samples with an autoregressive token loop followed by the flow and
 * vocoder stages. synthesize encodes the text, prefills a two-row batch (with and without text
 * embeddings), copies the resulting cache into the decode state, then alternates between sample
 * and a one-token decode step until the stop token or a length limit. The collected speech tokens
 * then go through runFlow and runVocoder. One seeded generator serves sampling, flow noise and
 * vocoder noise in that order, so an extra draw anywhere changes everything after it.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxSynthesizer.h"

#include "ChatterboxAlignmentAnalyzer.h"
#include "ChatterboxArrays.h"
#include "ChatterboxModelShapes.h"
#include "ChatterboxSynthesisSteps.h"

#include "ombrisonic/tts/chatterbox/ChatterboxError.h"

#include "platform/concurrency/CancellationError.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <string>

namespace ombrisonic {

namespace {

namespace MtlK = ChatterboxConstants;
using platform::ml::MultiArray;

// Changes ASCII letters only and ignores the process locale, so "EN" becomes "en" while bytes of
// multi-byte characters pass through untouched.
std::string chatterboxSynthLowercase(std::string_view text) {
    std::string lowered(text);
    for (auto& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

// destination[i] = a[i] + b[i] over width values.
void chatterboxSynthAddRows(float* destination, const float* a, const float* b, std::int64_t width) {
    for (std::int64_t i = 0; i < width; ++i) destination[i] = a[i] + b[i];
}

// Each returned row averages the three attention groups over n key positions;
// a row of group g starts at g * groupStride + rowOffset.
std::vector<float> chatterboxSynthAttentionRow(const std::vector<float>& attention, std::int64_t groupStride,
                                               std::int64_t rowOffset, std::int64_t n) {
    // With a groupStride of 8 and a rowOffset of 4, position 0 averages values 4, 12 and 20. The
    // caller must keep 2 * groupStride + rowOffset + n within the attention size, as nothing is
    // checked here.
    std::vector<float> row(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const float a = attention[static_cast<std::size_t>(rowOffset + i)];
        const float b = attention[static_cast<std::size_t>(groupStride + rowOffset + i)];
        const float c = attention[static_cast<std::size_t>(2 * groupStride + rowOffset + i)];
        row[static_cast<std::size_t>(i)] = (a + b + c) / 3.0F;
    }
    return row;
}

// Backings for the outputs whose declared shape is fixed, so a step reuses them.
platform::ml::PredictionOptions chatterboxSynthBackings(const platform::ml::Model& model,
                                                        std::initializer_list<const char*> names) {
    platform::ml::PredictionOptions options;
    const auto& outputs = model.modelDescription().outputDescriptionsByName;
    for (const char* name : names) {
        const auto found = outputs.find(name);
        // An output the model does not declare, or one with a negative dimension, gets no backing;
        // the prediction then runs without one for that name.
        if (found == outputs.end()) continue;
        const auto& shape = found->second.shape;
        if (std::any_of(shape.begin(), shape.end(), [](std::int64_t d) { return d < 0; })) continue;
        options.outputBackings[name] = std::make_shared<MultiArray>(shape, found->second.dataType);
    }
    return options;
}

}  // namespace

// Turns logits into one token id: repetition penalty, temperature, softmax, min-p, top-p, then a
// weighted draw. The logits are changed in place, so a caller must not reuse them as raw scores.
// Exactly one uniform value is drawn per call, except that empty logits return 0 without a draw.
std::int64_t ChatterboxSynthesizer::sample(std::span<float> logits, std::span<const std::int64_t> history,
                                           SplitMix64& generator, float temperature, float repetitionPenalty,
                                           float minP, float topP) {
    const auto n = logits.size();
    if (repetitionPenalty != 1.0F) {
        // The set makes a token count once however often it was generated, so the penalty does not
        // compound. Ids outside the logits are skipped.
        for (const auto id : std::set<std::int64_t>(history.begin(), history.end())) {
            if (id < 0 || static_cast<std::size_t>(id) >= n) continue;
            float& logit = logits[static_cast<std::size_t>(id)];
            // Both branches make the token less likely when the penalty is above 1: with 2, a
            // logit of 3 falls to 1.5 and one of -3 falls to -6. Dividing a negative logit would
            // raise it instead.
            logit = logit < 0.0F ? logit * repetitionPenalty : logit / repetitionPenalty;
        }
    }
    if (temperature != 1.0F && n > 0) {
        // The floor keeps a temperature of zero from dividing by zero; it then scales the logits
        // so strongly that the largest one takes practically all the probability.
        const float inverse = 1.0F / std::max(temperature, 0.000001F);
        for (auto& logit : logits) logit *= inverse;
    }
    if (n == 0) return 0;
    // Subtracting the largest logit makes the biggest exponent exp(0) = 1, so large logits cannot
    // overflow and total is at least 1.
    const float top = *std::max_element(logits.begin(), logits.end());
    std::vector<float> p(n);
    float total = 0.0F;
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = std::exp(logits[i] - top);
        total += p[i];
    }
    for (auto& value : p) value /= total;

    if (minP > 0.0F) {
        // The threshold is relative to the likeliest token: with minP 0.1 and a top probability of
        // 0.5, tokens under 0.05 are dropped and the rest rescaled to sum to 1.
        const float limit = minP * *std::max_element(p.begin(), p.end());
        float kept = 0.0F;
        for (auto& value : p) {
            if (value < limit) value = 0.0F;
            kept += value;
        }
        for (auto& value : p) value /= kept;
    }
    if (topP < 1.0F) {
        std::vector<std::size_t> order(n);
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Sorts indexes rather than probabilities, so p keeps its token order for the draw below.
        // The stable sort breaks ties in favour of the lower id, which keeps results repeatable.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] > p[b]; });
        float running = 0.0F;
        std::size_t k = 0;
        for (; k < n; ++k) {
            running += p[order[k]];
            // The token that reaches topP is kept. For 0.5, 0.3 and 0.2 with topP 0.7, the sum
            // hits 0.8 at the second token, the third is zeroed, and the others become 0.625 and
            // 0.375.
            if (running >= topP) break;
        }
        for (std::size_t rest = k + 1; rest < n; ++rest) p[order[rest]] = 0.0F;
        for (auto& value : p) value /= running;
    }

    // Walks the probabilities in id order, subtracting until u is used up. Filtered tokens are
    // skipped so that a u of exactly 0 cannot pick one. If rounding leaves a little of u at the
    // end, the last token with a positive probability is returned.
    float u = static_cast<float>(generator.uniform());
    std::int64_t lastPositive = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] <= 0.0F) continue;
        lastPositive = static_cast<std::int64_t>(i);
        u -= p[i];
        if (u <= 0.0F) return lastPositive;
    }
    return lastPositive;
}

ChatterboxSynthesizer::Result ChatterboxSynthesizer::synthesize(std::string_view text, std::string_view language,
                                                                std::uint64_t seed, float cfgWeight, float temperature,
                                                                float repetitionPenalty, float minP, float topP,
                                                                std::stop_token stop) const {
    const std::string code = chatterboxSynthLowercase(language);
    if (!MtlK::supportedLanguages().contains(code)) throw ChatterboxError::unsupportedLanguage(code);

    const auto& tables = *models_.assets.tables;
    const auto& voice = *models_.assets.voice;
    const auto& geometry = models_.geometry;
    const std::int64_t hidden = geometry.hiddenSize;

    std::vector<std::int64_t> tokens{MtlK::startTextToken};
    const auto ids = models_.assets.tokenizer->encode(ChatterboxTokenizer::normalizePunctuation(text), code);
    tokens.insert(tokens.end(), ids.begin(), ids.end());
    tokens.push_back(MtlK::stopTextToken);
    const auto textCount = static_cast<std::int64_t>(tokens.size());
    const std::int64_t condRows = voice.condEmb.rows;
    // Conditioning rows, then text with its start and stop tokens, then two start-of-speech rows.
    // With 30 conditioning rows and 10 text tokens, text sits at 30 to 39, speech starts at 40 and
    // 41, and length is 42.
    const std::int64_t length = condRows + textCount + 2;
    if (length > MtlK::prefillLength) throw ChatterboxError::textTooLong(textCount, MtlK::prefillLength - 2 - condRows);

    SplitMix64 generator(seed);
    Result result;

    // Prefill: row 0 guided, row 1 without the text embeddings.
    auto embeds = chatterbox_steps::floatInput({2, MtlK::prefillLength, hidden});
    // Both rows share the conditioning and speech parts and differ just in the text part, where
    // row 1 gets position embeddings alone. Positions from length on stay zero, and input_len
    // tells the model where the content ends.
    for (std::int64_t row = 0; row < 2; ++row) {
        float* base = embeds->data<float>() + row * MtlK::prefillLength * hidden;
        std::copy(voice.condEmb.values.begin(), voice.condEmb.values.end(), base);
        for (std::int64_t j = 0; j < textCount; ++j) {
            float* position = base + (condRows + j) * hidden;
            if (row == 0) {
                chatterboxSynthAddRows(position, tables.textEmb.row(tokens[static_cast<std::size_t>(j)]),
                                       tables.textPos.row(j), hidden);
            } else {
                std::copy_n(tables.textPos.row(j), hidden, position);
            }
        }
        // The start-of-speech embedding is written twice, both times with speech position 0, so
        // the first decoded token continues at position 1.
        for (std::int64_t k = 0; k < 2; ++k) {
            chatterboxSynthAddRows(base + (condRows + textCount + k) * hidden,
                                   tables.speechEmb.row(MtlK::startSpeechToken), tables.speechPos.row(0), hidden);
        }
    }
    // Number of values one layer's keys, or its values, take for the batch of two. It serves both
    // as the expected output size and as the stride for copyCacheIntoState.
    const std::int64_t block = chatterbox_shapes::cacheBlock(geometry, 2, MtlK::maxContext);
    const std::string prefillMissing = "prefill outputs missing";
    // The prefill's outputs are dropped once the cache is in the state, so a
    // pass never holds the cache twice over.
    auto state = models_.decode->makeState();
    // Declared outside the block below because the first sampling step needs them after the
    // prefill outputs are gone.
    std::vector<float> logits;
    std::vector<std::vector<float>> rows;
    {
        chatterbox_steps::StageClock prefillClock;
        const auto prefillOutputs = models_.prefill->prediction(platform::ml::DictionaryFeatureProvider(
            {{"inputs_embeds", embeds}, {"input_len", chatterbox_steps::scalarInput(length)}}));
        const auto logitsArray =
            chatterbox_shapes::requireOutput(prefillOutputs, "logits", 2 * MtlK::outputVocabSize, prefillMissing);
        const auto attentionArray =
            chatterbox_shapes::requireOutput(prefillOutputs, "align_attn", 3 * 2 * MtlK::maxContext, prefillMissing);
        const auto keys =
            chatterbox_shapes::requireOutput(prefillOutputs, "kv_k", geometry.layerCount * block, prefillMissing);
        const auto values =
            chatterbox_shapes::requireOutput(prefillOutputs, "kv_v", geometry.layerCount * block, prefillMissing);
        // Read before the cache copy, so the copy counts neither here nor in decodeSeconds, whose
        // clock starts after the block.
        result.prefillSeconds = prefillClock.seconds();

        chatterbox_steps::copyCacheIntoState(*keys, *values, geometry.layerCount, block, *state);
        logits = readFloats(*logitsArray);
        const auto attention = readFloats(*attentionArray);
        // The prefill yields two attention rows per group, hence a group stride of 2 * maxContext.
        // Both rows go to the analyzer on the first step; later steps supply one.
        rows.push_back(chatterboxSynthAttentionRow(attention, 2 * MtlK::maxContext, 0, length));
        rows.push_back(chatterboxSynthAttentionRow(attention, 2 * MtlK::maxContext, MtlK::maxContext, length));
    }

    chatterbox_steps::StageClock decodeClock;
    ChatterboxAlignmentAnalyzer analyzer(condRows, condRows + textCount, MtlK::stopSpeechToken);
    // Seeded with the start token so that history and generated.back() are never empty. It also
    // holds sampled ids that speech leaves out, since the penalty and the analyzer work on
    // everything sampled.
    std::vector<std::int64_t> generated{MtlK::startSpeechToken};
    std::vector<std::int64_t> speech;
    auto stepEmbeds = chatterbox_steps::floatInput({2, 1, hidden});
    auto currentLength = chatterbox_steps::intInput({1});
    // Built once around the two arrays; the loop rewrites their contents before each prediction
    // instead of creating new inputs.
    const platform::ml::DictionaryFeatureProvider stepInput(
        {{"inputs_embeds", stepEmbeds}, {"cur_len", currentLength}});
    const auto stepOptions = chatterboxSynthBackings(*models_.decode, {"logits", "align_attn"});
    // Keeps the sequence inside the context as well as under the token limit. With a context of
    // 100 and a length of 40, at most 59 tokens are sampled.
    const std::int64_t maxSteps = std::min(MtlK::maxContext - 1 - length, MtlK::maxNewTokens);
    std::vector<float> guided(static_cast<std::size_t>(MtlK::outputVocabSize));

    for (std::int64_t s = 0;; ++s) {
        platform::checkCancellation(stop);
        for (std::size_t i = 0; i < guided.size(); ++i) {
            // The first half of logits is the row with text, the second half the one without.
            // Guidance pushes away from the latter: 2 against 1 with a weight of 0.5 gives 2.5,
            // and a weight of 0 leaves the conditioned logits as they are.
            const float conditioned = logits[i];
            guided[i] = conditioned + cfgWeight * (conditioned - logits[guided.size() + i]);
        }
        // Must run before sample, which rewrites guided with the penalty and temperature.
        // generated.back() is still the previous token at this point.
        analyzer.step(guided, rows, generated.back());
        const auto token = sample(guided, generated, generator, temperature, repetitionPenalty, minP, topP);
        generated.push_back(token);
        // The stop token counts as sampled but is not passed on as speech, so sampledTokenCount
        // can exceed speechTokenCount.
        if (token == MtlK::stopSpeechToken) {
            result.sampledTokenCount = s + 1;
            break;
        }
        // Ids at or above speechVocabSize are kept from the flow, yet they still feed the next
        // decode step like any other token.
        if (token < MtlK::speechVocabSize) speech.push_back(token);
        // Leaves before the decode call, as logits for a further token would go unused.
        if (s + 1 == maxSteps) {
            result.sampledTokenCount = maxSteps;
            break;
        }
        float* embedding = stepEmbeds->data<float>();
        // The start token took speech position 0, so the token sampled at step s gets s + 1. Both
        // batch rows receive the same embedding; what separates them is the text held in their
        // caches.
        chatterboxSynthAddRows(embedding, tables.speechEmb.row(token), tables.speechPos.row(s + 1), hidden);
        std::copy_n(embedding, hidden, embedding + hidden);
        // The prefill filled positions 0 to length - 1, so step 0 writes at length. The attention
        // row read below therefore spans length + s + 1 positions, including the new one.
        currentLength->data<std::int32_t>()[0] = static_cast<std::int32_t>(length + s);
        const auto outputs = models_.decode->prediction(stepInput, *state, stepOptions);
        const std::string decodeMissing = "decode outputs missing";
        // Copied into a vector, because the next prediction may write into the same output
        // backing.
        logits =
            readFloats(*chatterbox_shapes::requireOutput(outputs, "logits", 2 * MtlK::outputVocabSize, decodeMissing));
        const auto attention =
            readFloats(*chatterbox_shapes::requireOutput(outputs, "align_attn", 3 * MtlK::maxContext, decodeMissing));
        rows.assign(1, chatterboxSynthAttentionRow(attention, MtlK::maxContext, 0, length + s + 1));
    }
    result.decodeSeconds = decodeClock.seconds();

    if (speech.empty()) throw ChatterboxError::processingFailed("no speech tokens generated");
    const auto promptCount = static_cast<std::int64_t>(voice.promptTokens.size());
    const auto speechCount = static_cast<std::int64_t>(speech.size());
    // The flow takes prompt and speech tokens in one bucket, so the limit reported is what the
    // voice prompt leaves free.
    if (promptCount + speechCount > MtlK::flowTokenBucket) {
        throw ChatterboxError::generationTooLong(speechCount, MtlK::flowTokenBucket - promptCount);
    }

    chatterbox_steps::StageClock flowClock;
    const auto mel =
        chatterbox_steps::runFlow(*models_.flow, voice, speech, MtlK::flowTokenBucket, MtlK::melFrameBucket, generator);
    result.flowSeconds = flowClock.seconds();

    chatterbox_steps::StageClock vocoderClock;
    // The flow yields two mel frames per speech token, so 10 tokens ask for 20 frames. promptCount
    // lets the vocoder step skip the frames that belong to the voice prompt.
    result.samples = chatterbox_steps::runVocoder(*models_.vocoder, *mel, 2 * speechCount, promptCount,
                                                  MtlK::melFrameBucket, MtlK::hiftHarmonics, generator);
    result.vocoderSeconds = vocoderClock.seconds();
    result.speechTokenCount = speechCount;
    return result;
}

}  // namespace ombrisonic
