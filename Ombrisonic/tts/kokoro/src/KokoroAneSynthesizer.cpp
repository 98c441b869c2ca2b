/*
 * Runs the synthesis chain from token ids and voice style to audio samples. Each stage's named
 * outputs are converted to the number format the next stage takes, and cancellation is checked
 * between stages. Durations are the pivot: they are rounded to frames, adjusted for pauses,
 * checked against the cap and then used to spread token features over time. Alignment is computed
 * here in plain code, while the other six stages run a model. Failures surface as errors that name
 * the stage.
 */
#include "ombrisonic/tts/kokoro/KokoroAneSynthesizer.h"

#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/KokoroAneArrays.h"
#include "ombrisonic/tts/kokoro/KokoroAneConstants.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "platform/concurrency/CancellationError.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

namespace ombrisonic::KokoroAneSynthesizer {
namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;
using ArrayPtr = std::shared_ptr<MultiArray>;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Writes timing only when the prediction succeeds. Cancellation passes through unchanged so
// callers can tell it from a failure; anything else is wrapped with the stage name and the
// original exception.
platform::ml::DictionaryFeatureProvider runStage(KokoroAneStage stage, const platform::ml::Model& model,
                                                 platform::ml::FeatureDictionary inputs, double& timing) {
    const platform::ml::DictionaryFeatureProvider provider(std::move(inputs));
    const auto start = Clock::now();
    try {
        auto out = model.prediction(provider);
        timing = millisecondsSince(start);
        return out;
    } catch (const platform::CancellationError&) {
        throw;
    } catch (...) {
        throw KokoroAneError::predictionFailed(std::string(stage.rawValue()), std::current_exception());
    }
}

// Turns a missing output into an error naming the stage and the array, so callers can use the
// pointer without a null test.
ArrayPtr output(const platform::ml::FeatureProvider& features, const std::string& name, KokoroAneStage stage) {
    auto array = features.multiArrayValue(name);
    if (!array) {
        throw KokoroAneError::unexpectedOutputShape(std::string(stage.rawValue()), "MLMultiArray for '" + name + "'",
                                                    "nil");
    }
    return array;
}

ArrayPtr copy16(const platform::ml::FeatureProvider& f, const std::string& name, KokoroAneStage stage) {
    const auto array = output(f, name, stage);
    return KokoroAneArrays::float16(array->shape(), *array);
}

ArrayPtr copy32(const platform::ml::FeatureProvider& f, const std::string& name, KokoroAneStage stage) {
    const auto array = output(f, name, stage);
    return KokoroAneArrays::float32(array->shape(), *array);
}

// Holds the model by shared pointer, so it stays alive during the stage even if the owner lets go
// of it.
std::shared_ptr<platform::ml::Model> requireModel(KokoroAneStageModels& models, KokoroAneStage stage) {
    auto model = models.stageModel(stage);
    if (!model) throw KokoroAneError::modelNotLoaded(stage.bundleName());
    return model;
}

}  // namespace

// Gives every token at least one frame: 0.2 rounds to 0 and is raised to 1, while 2.5 rounds to 3.
std::vector<std::int32_t> durations(const std::vector<float>& predicted) {
    std::vector<std::int32_t> out;
    out.reserve(predicted.size());
    for (const float v : predicted) {
        // Has to come before the cast, since converting NaN to an integer is undefined.
        if (!std::isfinite(v)) throw KokoroAneError::nonFiniteModelOutput("postAlbert", "duration");
        const double rounded = std::round(double(v));
        // Clamping while still a double keeps huge predictions from overflowing the 32-bit result.
        out.push_back(static_cast<std::int32_t>(std::clamp(rounded, 1.0, double(KokoroAneConstants::maxAcousticFrames))));
    }
    return out;
}

// Repeats each token's features for as many frames as its duration. The inputs are laid out
// differently: d is batch, token, channel, while tEn is batch, channel, token. Both outputs are
// batch, channel, frame.
Aligned expandFp16ByDurations(const MultiArray& d, const MultiArray& tEn, const std::vector<std::int32_t>& durs) {
    const auto tokens = static_cast<std::int64_t>(durs.size());
    // The type test matters because values are moved as raw 16-bit words below, and a negative
    // duration would turn into a huge repeat count.
    const bool valid = d.dataType() == DataType::float16 && tEn.dataType() == DataType::float16 &&
                       d.shape().size() == 3 && d.shape()[0] == 1 && d.shape()[1] == tokens &&
                       tEn.shape().size() == 3 && tEn.shape()[0] == 1 && tEn.shape()[2] == tokens &&
                       std::all_of(durs.begin(), durs.end(), [](std::int32_t v) { return v >= 0; });
    if (!valid) throw KokoroAneV3Error::invalidInput("Alignment expects fp16 d and t_en matching the durations");
    const std::int64_t frames = std::accumulate(durs.begin(), durs.end(), std::int64_t{0});
    const std::int64_t c = d.shape()[2];
    const std::int64_t cAsr = tEn.shape()[1];
    std::vector<std::int64_t> map;
    map.reserve(static_cast<std::size_t>(frames));
    // Lists the source token of each frame: durations 2, 0 and 1 give 0, 0, 2, so a token with no
    // frames is skipped.
    for (std::int64_t t = 0; t < tokens; ++t) map.insert(map.end(), static_cast<std::size_t>(durs[t]), t);
    auto en = KokoroAneArrays::allocate({1, c, frames}, DataType::float16, KokoroAneArrays::allocationMode());
    auto asr = KokoroAneArrays::allocate({1, cAsr, frames}, DataType::float16, KokoroAneArrays::allocationMode());
    // Raw 16-bit gathers through the inputs' own strides: views need no copy.
    const auto* dv = d.data<std::uint16_t>();
    const auto* tv = tEn.data<std::uint16_t>();
    const std::int64_t dToken = d.strides()[1], dChannel = d.strides()[2];
    const std::int64_t tChannel = tEn.strides()[1], tToken = tEn.strides()[2];
    auto* ev = en->data<std::uint16_t>();
    auto* av = asr->data<std::uint16_t>();
    for (std::int64_t ch = 0; ch < c; ++ch) {
        // Reads follow the input strides, while writes take the output as tightly packed rows of
        // one channel each.
        for (std::int64_t f = 0; f < frames; ++f) ev[ch * frames + f] = dv[map[f] * dToken + ch * dChannel];
    }
    for (std::int64_t ch = 0; ch < cAsr; ++ch) {
        for (std::int64_t f = 0; f < frames; ++f) av[ch * frames + f] = tv[ch * tChannel + map[f] * tToken];
    }
    return {std::move(en), std::move(asr)};
}

// The token ranges in pauses index the same positions as inputIds. Ranges that don't fit are
// ignored by applyToDurations, and an empty list leaves the predicted timing alone.
KokoroAneSynthesisResult synthesize(const std::vector<std::int32_t>& inputIds, const std::vector<float>& styleS,
                                    const std::vector<float>& styleTimbre, float speed, KokoroAneStageModels& models,
                                    const std::vector<KokoroAnePauses::Span>& pauses, std::stop_token stop) {
    using S = KokoroAneStage::Case;
    namespace A = KokoroAneArrays;
    if (styleS.size() != 128) {
        throw KokoroAneError::invalidVoicePack("style_s must be length 128, got " + std::to_string(styleS.size()));
    }
    if (styleTimbre.size() != 128) {
        throw KokoroAneError::invalidVoicePack("style_timbre must be length 128, got " +
                                               std::to_string(styleTimbre.size()));
    }
    // runStage isn't given the stop token, so a cancel request takes effect only at these checks
    // between steps.
    platform::checkCancellation(stop);

    const auto tokens = static_cast<std::int64_t>(inputIds.size());
    // All ones, because the arrays are exactly as long as the input and hold no padding.
    const std::vector<std::int32_t> ones(inputIds.size(), 1);
    const auto ids = A::int32({1, tokens}, inputIds);
    const auto mask = A::int32({1, tokens}, ones);
    const auto styleS16 = A::float16({1, 128}, styleS);
    // The timbre is needed in two formats: float32 for the noise stage and float16 for the
    // vocoder.
    const auto timbre32 = A::float32({1, 128}, styleTimbre);
    const auto timbre16 = A::float16({1, 128}, styleTimbre);
    const std::vector<float> speedValue{speed};
    const auto speed16 = A::float16({1}, speedValue);
    KokoroAneStageTimings timings;

    const auto albert = requireModel(models, S::albert);
    const auto albertOut = runStage(S::albert, *albert, {{"input_ids", ids}, {"attention_mask", mask}}, timings.albert);
    const auto bertDur = copy16(albertOut, "bert_dur", S::albert);
    platform::checkCancellation(stop);

    const auto postAlbert = requireModel(models, S::postAlbert);
    const auto postOut = runStage(S::postAlbert, *postAlbert,
                                  {{"bert_dur", bertDur}, {"input_ids", ids}, {"style_s", styleS16},
                                   {"speed", speed16}, {"attention_mask", mask}},
                                  timings.postAlbert);
    auto frameCounts = durations(A::floats(*output(postOut, "duration", S::postAlbert)));
    // Changes frameCounts in place, so it must run before the frame total and the alignment are
    // computed from them.
    const auto silent = KokoroAnePauses::applyToDurations(pauses, frameCounts);
    const std::int64_t frames = std::accumulate(frameCounts.begin(), frameCounts.end(), std::int64_t{0});
    // Each duration is clamped on its own, yet their sum, including lengthened pauses, can still
    // pass the cap. Checking here avoids allocating the aligned arrays first.
    if (frames > KokoroAneConstants::maxAcousticFrames) {
        throw KokoroAneError::acousticFramesExceedCap(frames, KokoroAneConstants::maxAcousticFrames);
    }

    const auto d = copy16(postOut, "d", S::postAlbert);
    const auto tEn = copy16(postOut, "t_en", S::postAlbert);
    platform::checkCancellation(stop);
    const auto alignStart = Clock::now();
    const auto aligned = expandFp16ByDurations(*d, *tEn, frameCounts);
    timings.alignment = millisecondsSince(alignStart);
    platform::checkCancellation(stop);

    const auto prosody = requireModel(models, S::prosody);
    const auto prosodyOut =
        runStage(S::prosody, *prosody, {{"en", aligned.en}, {"style_s", styleS16}}, timings.prosody);
    auto f0 = output(prosodyOut, "F0", S::prosody);
    auto n = output(prosodyOut, "N", S::prosody);
    // Only lengthened pauses end up in silent; without any, the model's curves go on untouched.
    if (!silent.empty()) {
        auto f0Values = A::floats(*f0);
        auto nValues = A::floats(*n);
        // Needs the adjusted frameCounts, since they give the number of curve values per frame and
        // the silent ranges were measured with them.
        KokoroAnePauses::applyToProsody(f0Values, nValues, silent, frameCounts);
        f0 = A::float32(f0->shape(), f0Values);
        n = A::float32(n->shape(), nValues);
    }
    platform::checkCancellation(stop);

    // Converted after the pause edit, so the noise stage and the vocoder both work from the
    // silenced curve.
    const auto f0Curve32 = A::float32(f0->shape(), *f0);
    const auto noise = requireModel(models, S::noise);
    const auto noiseOut = runStage(S::noise, *noise, {{"F0_curve", f0Curve32}, {"style_timbre", timbre32}},
                                   timings.noise);
    platform::checkCancellation(stop);
    const auto f0Curve16 = A::float16(f0->shape(), *f0);
    const auto nPred16 = A::float16(n->shape(), *n);
    const auto source0 = copy16(noiseOut, "x_source_0", S::noise);
    const auto source1 = copy16(noiseOut, "x_source_1", S::noise);

    const auto vocoderStart = Clock::now();
    // The vocoder is picked by frame count, so it can't be requested before the durations are
    // final.
    const auto vocoder = models.vocoderModel(frames);
    const double obtainMs = millisecondsSince(vocoderStart);
    const auto vocoderOut = runStage(S::vocoder, *vocoder,
                                     {{"asr", aligned.asr}, {"F0_curve", f0Curve16}, {"N_pred", nPred16},
                                      {"x_source_0", source0}, {"x_source_1", source1}, {"style_timbre", timbre16}},
                                     timings.vocoder);
    // runStage overwrites the timing, so the time spent obtaining the model is added afterwards:
    // 40 ms to obtain and 100 ms to run are recorded as 140.
    timings.vocoder += obtainMs;
    platform::checkCancellation(stop);
    const auto xPre = copy32(vocoderOut, "x_pre", S::vocoder);

    const auto tail = requireModel(models, S::tail);
    const auto tailOut = runStage(S::tail, *tail, {{"x_pre", xPre}}, timings.tail);

    KokoroAneSynthesisResult result;
    result.samples = A::floats(*output(tailOut, "audio", S::tail));
    result.sampleRate = KokoroAneConstants::sampleRate;
    result.encoderTokens = tokens;
    // The total after pause changes, which equals the sum of predictedDurations.
    // trimmingLeadingSilence derives the samples per frame from it.
    result.acousticFrames = frames;
    result.timings = timings;
    result.inputIds = inputIds;
    // Moved only now because the alignment and the pause edit both read it earlier.
    result.predictedDurations = std::move(frameCounts);
    return result;
}

}  // namespace ombrisonic::KokoroAneSynthesizer
