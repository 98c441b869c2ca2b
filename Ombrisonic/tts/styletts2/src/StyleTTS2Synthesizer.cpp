/*
 * Turns token ids and a reference mel into a waveform by running a chain of models fetched from
 * the shared store. Text features, padded-length BERT states and a reference style come first; the
 * sampler then predicts a style that is blended with the reference. Predicted durations stretch
 * the token features over frames, and these feed the source stage and the two decoder stages. Each
 * stage consumes results of earlier ones, so the order in synthesize is fixed. Intermediate
 * results are passed as flat vectors, and sizes are checked between stages.
 */
#include "ombrisonic/tts/styletts2/StyleTTS2Synthesizer.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Constants.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Error.h"
#include "ombrisonic/tts/styletts2/StyleTTS2ModelStore.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Signal.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"

namespace ombrisonic {

namespace {

namespace A = StyleTTS2MultiArray;
namespace G = StyleTTS2GlueOps;
namespace K = StyleTTS2Constants;
using Shape = std::vector<std::int64_t>;
using platform::ml::DictionaryFeatureProvider;
using platform::ml::FeatureDictionary;

// The decoder front part's fixed channel count.
constexpr int decoderChannels = 512;

const AppLogger& synthesizerLogger() {
    static const AppLogger logger("StyleTTS2Synthesizer");
    return logger;
}

// Takes the inputs by value so that they can be moved into the provider. Exceptions from the
// prediction are rethrown as inferenceFailed with the stage name, so a caller can tell which model
// failed. The input arrays are built before the call, so their shape errors pass through
// unchanged.
DictionaryFeatureProvider predictStage(const platform::ml::Model& model, FeatureDictionary inputs,
                                       const std::string& stage) {
    try {
        return model.prediction(DictionaryFeatureProvider(std::move(inputs)));
    } catch (const std::exception& e) {
        throw StyleTTS2Error::inferenceFailed(stage, e.what());
    }
}

// Reads the output whose name sorts first in the model's description, so it suits models with one
// output; further outputs would be ignored.
std::vector<float> singleOutput(const platform::ml::Model& model, const DictionaryFeatureProvider& outputs,
                                const std::string& stage) {
    const auto& described = model.modelDescription().outputDescriptionsByName;
    const std::string name = described.empty() ? std::string() : described.begin()->first;
    const auto array = outputs.multiArrayValue(name);
    if (!array) throw StyleTTS2Error::inferenceFailed(stage, "no output value");
    return A::extractFloats(*array);
}

// The outputs in name order; exactly `count` of them, each a multi-array.
std::vector<std::shared_ptr<platform::ml::MultiArray>> namedOutputs(const platform::ml::Model& model,
                                                                   const DictionaryFeatureProvider& outputs,
                                                                   std::size_t count, const std::string& stage) {
    // Callers pick outputs by position, so name order decides which array is which. Renaming a
    // model output can swap two of them without failing the count check.
    const auto names = StyleTTS2Synthesizer::sortedOutputNames(model);
    if (names.size() != count) {
        throw StyleTTS2Error::inferenceFailed(
            stage, "expected " + std::to_string(count) + " outputs, got " + std::to_string(names.size()));
    }
    std::vector<std::shared_ptr<platform::ml::MultiArray>> arrays;
    for (const auto& name : names) {
        auto array = outputs.multiArrayValue(name);
        if (!array) throw StyleTTS2Error::inferenceFailed(stage, "missing output value(s)");
        arrays.push_back(std::move(array));
    }
    return arrays;
}

// The expected count is cast to unsigned here, so callers must have ruled out negative sizes
// already.
void requireSize(const std::string& stage, std::size_t have, std::int64_t expected, const std::string& what) {
    if (have != static_cast<std::size_t>(expected)) {
        throw StyleTTS2Error::invalidTensorShape(stage, what, std::to_string(have) + " values");
    }
}

// The channel count of an output holding channels x n values.
int channelsOf(const std::string& stage, std::size_t have, int n) {
    // n is tested first because a remainder by zero is undefined. Empty output is refused too, so
    // the returned count is at least 1: 1536 values over 3 tokens are 512 channels.
    if (n <= 0 || have == 0 || have % static_cast<std::size_t>(n) != 0) {
        throw StyleTTS2Error::invalidTensorShape(stage, "a multiple of " + std::to_string(n) + " values",
                                                 std::to_string(have) + " values");
    }
    return static_cast<int>(have / static_cast<std::size_t>(n));
}

}  // namespace

StyleTTS2Synthesizer::StyleTTS2Synthesizer(std::shared_ptr<StyleTTS2ModelStore> store) : store_(std::move(store)) {}

std::vector<std::string> StyleTTS2Synthesizer::sortedOutputNames(const platform::ml::Model& model) {
    std::vector<std::string> names;
    for (const auto& [name, description] : model.modelDescription().outputDescriptionsByName) names.push_back(name);
    return names;  // the description's map is ordered by name
}

// Both arrays are drawn from one source built from the seed, so the order of the two draws is part
// of what a given seed produces. The second array holds four style-sized blocks, matching the
// leading 4 in the shape the sampler input uses.
StyleTTS2Synthesizer::SamplerNoise StyleTTS2Synthesizer::samplerNoise(std::uint64_t seed) {
    StyleTTS2NoiseSource source(seed);
    SamplerNoise noise;
    noise.noiseInit = source.nextGaussianArray(K::styleDim);
    noise.noisesAux = source.nextGaussianArray(4 * K::styleDim);
    return noise;
}

// Checks all inputs before the first model runs. The waveform comes back with its tail cut off,
// and is empty when it was no longer than that tail.
std::vector<float> StyleTTS2Synthesizer::synthesize(std::span<const std::int32_t> tokenIds,
                                                    std::span<const float> referenceMel, int referenceMelFrames,
                                                    float alpha, float beta, std::uint64_t noiseSeed) const {
    if (tokenIds.empty()) throw StyleTTS2Error::invalidTensorShape("tokens", "at least 1 token id", "0");
    // The last bucket size is taken as the upper limit, which relies on the list being in
    // ascending order. Passing this check also bounds the later conversion of the token count to
    // int.
    if (tokenIds.size() > static_cast<std::size_t>(K::bucketTokenSizes.back())) {
        throw StyleTTS2Error::noBucketAvailable(static_cast<std::int64_t>(tokenIds.size()));
    }
    // Must come before the size check below, which casts its expectation to unsigned. Zero frames
    // with an empty mel are accepted.
    if (referenceMelFrames < 0) {
        throw StyleTTS2Error::invalidTensorShape("mel", "[80, M] with M >= 0", std::to_string(referenceMelFrames));
    }
    requireSize("mel", referenceMel.size(), std::int64_t{K::melNMels} * referenceMelFrames,
                std::to_string(K::melNMels) + " x " + std::to_string(referenceMelFrames) + " values");
    const int tokens = static_cast<int>(tokenIds.size());
    // Two token counts are in play from here on. length is the padded axis used for the BERT
    // inputs and the sampler's embedding, while tokens is the real count used by the other
    // token-based stages.
    const int length = StyleTTS2ModelStore::tokenAxisLength(tokens);

    const auto textFeatures = runTextEncoder(tokenIds);
    const int textChannels = channelsOf("text_encoder", textFeatures.size(), tokens);
    const auto bert = runBert(tokenIds, length);
    const auto refS = runRefEncoder(referenceMel, referenceMelFrames);
    // tokens selects the sampler model and length shapes its embedding, so the two must belong to
    // the same bucket.
    const auto sPred = runDiffusionSampler(bert, length, refS, noiseSeed, tokens);
    // The style splits here: s128 steers the duration and source stages, ref128 the two decoder
    // stages.
    const auto style = G::blendStyle(sPred, refS, alpha, beta);

    const auto duration = runDurationPredictor(bert.projection, bert.channels, tokens, style.s128);
    const int durationChannels = channelsOf("duration_predictor", duration.features.size(), tokens);
    const auto durations = G::roundDurations(*duration.logits);
    // One duration per token is required, because the alignment has one row per duration and its
    // rows must pair up with the feature columns.
    requireSize("duration_logits", durations.size(), tokens, std::to_string(tokens) + " token durations");
    const auto alignment = G::buildAlignmentMatrix(durations);
    const int frames = alignment.totalFrames;
    synthesizerLogger().info("StyleTTS2 alignment: " + std::to_string(tokens) + " tokens \u2192 " +
                             std::to_string(frames) + " frames");

    // The duration features arrive as tokens x channels, but the product needs channels x tokens.
    // The text features are already channel-first and go in as they are.
    const auto durationFeatures = G::transposeLast2D(duration.features, tokens, durationChannels);
    auto en = G::matmulAligned(durationFeatures, durationChannels, tokens, alignment.matrix, frames);
    auto asr = G::matmulAligned(textFeatures, textChannels, tokens, alignment.matrix, frames);
    // Both feature sets are shifted together so that they stay in step on the frame axis. There is
    // at least one token and each lasts at least one frame, so the shift is not handed zero
    // frames.
    if (K::applyHifiganAsrShift) {
        en = G::hifiganShift(en, durationChannels, frames);
        asr = G::hifiganShift(asr, textChannels, frames);
    }

    // The three results come in output-name order: 0 goes to the decoder as f0_pred, 1 as n_pred,
    // and 2 is held back for the upsampling stage as har_source.
    const auto source = runF0nHarSource(en, durationChannels, frames, style.s128);
    const auto x = runDecoderPre(asr, textChannels, frames, source[0], source[1], style.ref128);
    // The front part returns twice as many frames as it was given, so 100 frames must yield 512 x
    // 200 = 102400 values. The next stage is given the doubled count.
    requireSize("decoder_pre", x.size(), std::int64_t{decoderChannels} * 2 * frames,
                std::to_string(decoderChannels) + " x " + std::to_string(2 * frames) + " values");
    auto waveform = runDecoderUpsample(x, decoderChannels, 2 * frames, style.ref128, source[2]);

    const auto trim = static_cast<std::size_t>(K::tailTrimSamples);
    // The sizes are unsigned, so subtracting the trim from a shorter waveform would wrap around to
    // a huge length; such a waveform becomes empty instead.
    waveform.resize(waveform.size() >= trim ? waveform.size() - trim : 0);
    return waveform;
}

// Runs on the real ids alone, as a batch of one. With no padding in the input, text_mask is 0 at
// every position; in the attention_mask of runBert the real tokens are marked 1 instead.
std::vector<float> StyleTTS2Synthesizer::runTextEncoder(std::span<const std::int32_t> ids) const {
    const auto model = store_->textEncoder();
    const auto t = static_cast<std::int64_t>(ids.size());
    const std::vector<std::int32_t> lengths{static_cast<std::int32_t>(t)};
    const std::vector<float> mask(ids.size(), 0.0f);
    const auto outputs = predictStage(*model,
                                      {{"tokens", A::makeInt32(ids, {1, t})},
                                       {"input_lengths", A::makeInt32(lengths, {1})},
                                       {"text_mask", A::makeFloat32(mask, {1, t})}},
                                      "text_encoder");
    return singleOutput(*model, outputs, "text_encoder");
}

// Returns the hidden states at the padded length, as the sampler takes them, but the projection
// cut down to the real tokens, as the duration predictor takes it.
StyleTTS2Synthesizer::BertOutput StyleTTS2Synthesizer::runBert(std::span<const std::int32_t> ids, int length) const {
    const auto t = ids.size();
    // Id 0 fills the unused tail, the same id the text cleaner prepends as its pad. length must be
    // at least ids.size(), or the copies below would run past the end.
    std::vector<std::int32_t> padded(static_cast<std::size_t>(length), 0);
    std::vector<std::int32_t> mask(static_cast<std::size_t>(length), 0);
    std::copy(ids.begin(), ids.end(), padded.begin());
    std::fill_n(mask.begin(), t, 1);

    const auto model = store_->bertModel(static_cast<int>(t));
    const auto outputs = predictStage(
        *model, {{"tokens", A::makeInt32(padded, {1, length})}, {"attention_mask", A::makeInt32(mask, {1, length})}},
        "bert");
    const auto arrays = namedOutputs(*model, outputs, 2, "bert");

    BertOutput out;
    out.hidden = A::extractFloats(*arrays[0]);
    // Divides by the padded length, since the hidden states still cover the padding.
    out.hiddenSize = channelsOf("bert", out.hidden.size(), length);
    const auto& shape = arrays[1]->shape();
    // The cropping below needs the token axis last and exactly length long; any other layout would
    // mix up channels.
    if (shape.size() != 3 || shape[2] != length) {
        throw StyleTTS2Error::invalidTensorShape("bert.d_en", "[1, C, " + std::to_string(length) + "]",
                                                 A::shapeText(shape));
    }
    out.channels = static_cast<int>(shape[1]);
    const auto projection = A::extractFloats(*arrays[1]);
    requireSize("bert.d_en", projection.size(), std::int64_t{out.channels} * length,
                A::shapeText({1, out.channels, length}));
    out.projection.resize(static_cast<std::size_t>(out.channels) * t);
    for (std::size_t c = 0; c < static_cast<std::size_t>(out.channels); ++c) {
        // Each channel is cropped on its own because the padding sits at the end of every row.
        // With length 4 and 3 real tokens, channel 1 is read from offset 4 and written to offset
        // 3; cutting the flat vector short would keep padding and lose later channels.
        std::copy_n(projection.begin() + static_cast<std::ptrdiff_t>(c * static_cast<std::size_t>(length)), t,
                    out.projection.begin() + static_cast<std::ptrdiff_t>(c * t));
    }
    return out;
}

// Feeds the mel as one single-channel image of mel bins by frames. The result must hold exactly
// styleDim values, since it goes both to the sampler and into the blend.
std::vector<float> StyleTTS2Synthesizer::runRefEncoder(std::span<const float> mel, int frames) const {
    const auto model = store_->refEncoder();
    const auto outputs =
        predictStage(*model, {{"mel", A::makeFloat32(mel, {1, 1, K::melNMels, frames})}}, "ref_encoder");
    auto style = singleOutput(*model, outputs, "ref_encoder");
    requireSize("ref_encoder", style.size(), K::styleDim, "256 values");
    return style;
}

// Predicts a style vector laid out like refS, so that blendStyle can mix the two value by value.
// The noise depends only on the seed, not on the text or its length.
std::vector<float> StyleTTS2Synthesizer::runDiffusionSampler(const BertOutput& bert, int length,
                                                             std::span<const float> refS, std::uint64_t seed,
                                                             int tokenCount) const {
    const auto noise = samplerNoise(seed);
    const auto model = store_->samplerModel(tokenCount);
    const auto outputs = predictStage(*model,
                                      {{"noise_init", A::makeFloat32(noise.noiseInit, {1, 1, K::styleDim})},
                                       {"noises_aux", A::makeFloat32(noise.noisesAux, {4, 1, 1, K::styleDim})},
                                       {"embedding", A::makeFloat32(bert.hidden, {1, length, bert.hiddenSize})},
                                       {"features", A::makeFloat32(refS, {1, K::styleDim})}},
                                      "fused_diffusion_sampler");
    auto style = singleOutput(*model, outputs, "fused_diffusion_sampler");
    requireSize("fused_diffusion_sampler", style.size(), K::styleDim, "256 values");
    return style;
}

// The style must be the refSplit-sized half, not the full vector. Nothing is padded here, so the
// mask is all zero.
StyleTTS2Synthesizer::DurationOutput StyleTTS2Synthesizer::runDurationPredictor(std::span<const float> projection,
                                                                                int channels, int tokenCount,
                                                                                std::span<const float> style) const {
    const auto model = store_->durationPredictor();
    const std::vector<float> mask(static_cast<std::size_t>(tokenCount), 0.0f);
    const auto outputs = predictStage(*model,
                                      {{"d_en", A::makeFloat32(projection, {1, channels, tokenCount})},
                                       {"s", A::makeFloat32(style, {1, K::refSplit})},
                                       {"text_mask", A::makeFloat32(mask, {1, tokenCount})}},
                                      "duration_predictor");
    const auto arrays = namedOutputs(*model, outputs, 2, "duration_predictor");
    // The features are flattened for the transpose, while the logits stay a multi-array because
    // roundDurations reads their token and class axes from the shape.
    return {A::extractFloats(*arrays[0]), arrays[1]};
}

// Works on the frame axis, after alignment, and returns its three outputs in name order;
// synthesize relies on those positions.
std::vector<std::vector<float>> StyleTTS2Synthesizer::runF0nHarSource(std::span<const float> en, int channels,
                                                                      int frames, std::span<const float> style) const {
    const auto model = store_->fusedF0nHarSource();
    const auto outputs = predictStage(
        *model, {{"en", A::makeFloat32(en, {1, channels, frames})}, {"s", A::makeFloat32(style, {1, K::refSplit})}},
        "fused_f0n_har_source");
    std::vector<std::vector<float>> values;
    for (const auto& array : namedOutputs(*model, outputs, 3, "fused_f0n_har_source")) {
        values.push_back(A::extractFloats(*array));
    }
    return values;
}

// The f0 and noise inputs take their axis from their own lengths rather than from frames, so the
// model's own output sizes pass through from the source stage.
std::vector<float> StyleTTS2Synthesizer::runDecoderPre(std::span<const float> asr, int channels, int frames,
                                                       std::span<const float> f0, std::span<const float> noise,
                                                       std::span<const float> ref) const {
    const auto model = store_->decoderPre();
    const auto outputs = predictStage(*model,
                                      {{"asr", A::makeFloat32(asr, {1, channels, frames})},
                                       {"f0_pred", A::makeFloat32(f0, {1, static_cast<std::int64_t>(f0.size())})},
                                       {"n_pred", A::makeFloat32(noise, {1, static_cast<std::int64_t>(noise.size())})},
                                       {"ref", A::makeFloat32(ref, {1, K::refSplit})}},
                                      "decoder_pre");
    return singleOutput(*model, outputs, "decoder_pre");
}

// frames2 is the doubled frame count coming out of the front part, not the alignment's. The
// harmonic source is shaped by its own length.
std::vector<float> StyleTTS2Synthesizer::runDecoderUpsample(std::span<const float> x, int channels, int frames2,
                                                            std::span<const float> ref,
                                                            std::span<const float> harmonic) const {
    const auto model = store_->decoderUpsample();
    const auto outputs =
        predictStage(*model,
                     {{"x_pre", A::makeFloat32(x, {1, channels, frames2})},
                      {"ref", A::makeFloat32(ref, {1, K::refSplit})},
                      {"har_source", A::makeFloat32(harmonic, {1, 1, static_cast<std::int64_t>(harmonic.size())})}},
                     "decoder_upsample");
    return singleOutput(*model, outputs, "decoder_upsample");
}

}  // namespace ombrisonic
