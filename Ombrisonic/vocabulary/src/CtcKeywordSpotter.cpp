/*
 * Runs audio through a mel model and an encoder model to get CTC log probabilities, then searches
 * them for the words of a custom vocabulary. computeLogProbs handles one fixed-size window: pad,
 * mel features, encoder, log softmax, and removal of the frames that only cover padding. Longer
 * audio goes through computeLogProbsChunked, which calls it for each overlapping window and joins
 * the results. spotKeywordsWithLogProbs chooses between the two and passes the rows on to the
 * keyword search. The methods that run the models are const and work with the models, limits and
 * scoring settings held by the object.
 */
#include "ombrisonic/vocabulary/CtcKeywordSpotter.h"

#include "ombrisonic/asr/ASRError.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Float16.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace ombrisonic {

namespace {

using platform::ml::DataType;
using platform::ml::DictionaryFeatureProvider;
using platform::ml::FeatureDictionary;
using platform::ml::Model;
using platform::ml::MultiArray;

// Only the features the model declares: a model here rejects any other
// input, where the platform the models come from ignores them.
DictionaryFeatureProvider ctcDeclaredInputs(const Model& model, FeatureDictionary features) {
    const auto& declared = model.modelDescription().inputDescriptionsByName;
    // Callers can therefore offer an input such as input_1 without first checking whether the
    // model takes it.
    std::erase_if(features, [&declared](const auto& entry) { return !declared.contains(entry.first); });
    return DictionaryFeatureProvider(std::move(features));
}

// A value outside the 32-bit range is clamped to the nearest limit instead of wrapping round.
std::shared_ptr<MultiArray> ctcInt32Scalar(std::int64_t value) {
    auto array = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::int32);
    array->data<std::int32_t>()[0] = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    return array;
}

// The window at full size in the element type and rank "audio" declares,
// zero after the real samples.
std::shared_ptr<MultiArray> ctcAudioWindow(const Model& mel, std::span<const float> samples, std::int64_t window) {
    const auto& inputs = mel.modelDescription().inputDescriptionsByName;
    const auto found = inputs.find("audio");
    // An undeclared "audio" input, or one with an empty shape, counts as rank 1. Only rank 2 gets
    // a leading batch dimension below; any other rank is given a flat array.
    const std::size_t rank = found == inputs.end() || found->second.shape.empty() ? 1 : found->second.shape.size();
    const DataType type =
        found != inputs.end() && found->second.dataType == DataType::float16 ? DataType::float16 : DataType::float32;
    auto shape = rank == 2 ? std::vector<std::int64_t>{1, window} : std::vector<std::int64_t>{window};
    // The copies below write samples.size() elements without checking against window, so the
    // caller must pass no more than window samples; computeLogProbs cuts the audio first. They
    // don't touch the tail either, so the silence after the samples rests on a new array starting
    // at zero.
    auto audio = std::make_shared<MultiArray>(std::move(shape), type);
    if (type == DataType::float16) {
        platform::ml::convertFloatToFloat16(samples.data(), audio->data<std::uint16_t>(), samples.size());
    } else if (!samples.empty()) {
        std::memcpy(audio->data<float>(), samples.data(), samples.size() * sizeof(float));
    }
    return audio;
}

// "mel_length" when given, else the features' last dimension; rank-4
// features always give their dimension 2.
std::int64_t ctcMelLength(const DictionaryFeatureProvider& melOutput, const MultiArray& features) {
    const auto& shape = features.shape();
    std::optional<std::int64_t> length;
    if (const auto given = melOutput.multiArrayValue("mel_length"); given && given->count() > 0)
        length = platform::ml::saturatingInteger<std::int64_t>(given->value(std::int64_t{0}));
    else if (!shape.empty())
        length = shape.back();
    // Comes last so that it overrides a given "mel_length": features of shape {1, 1, 300, 80} give
    // 300 even if the model reports 250.
    if (shape.size() == 4) length = shape[2];
    // Features without dimensions and without a given length yield 0, which computeLogProbs turns
    // into an error.
    return length ? *length : (shape.empty() ? 0 : shape.back());
}

}  // namespace

CtcKeywordSpotter::CtcKeywordSpotter(CtcModels models, std::int64_t blankId)
    : logger_("CtcKeywordSpotter"), models_(std::move(models)), blankId_(blankId) {}

CtcLogProbResult CtcKeywordSpotter::computeLogProbs(std::span<const float> audioSamples) const {
    // Samples beyond one window are dropped here without an error, so longer audio has to come
    // through computeLogProbsChunked. The count is taken before padding because both the mel model
    // and the trimming at the end need the real length.
    const auto count = std::min<std::int64_t>(static_cast<std::int64_t>(audioSamples.size()), maxModelSamples_);
    const auto samples = audioSamples.first(static_cast<std::size_t>(count));
    const Model& mel = *models_.melSpectrogram();
    const Model& encoder = *models_.encoder();

    const auto melOutput = mel.prediction(ctcDeclaredInputs(
        mel, {{"audio", ctcAudioWindow(mel, samples, maxModelSamples_)}, {"audio_length", ctcInt32Scalar(count)}}));
    const auto features = melOutput.multiArrayValue("melspectrogram_features");
    if (!features) throw ASRError::processingFailed("Missing melspectrogram_features from CTC MelSpectrogram model");
    const auto melLength = ctcMelLength(melOutput, *features);
    if (melLength < 1) throw ASRError::processingFailed("Invalid mel_length for CTC encoder input");

    FeatureDictionary encoderInputs{{"melspectrogram_features", features}, {"mel_length", ctcInt32Scalar(melLength)}};
    // Holds the single value 1.0, written as its 16-bit pattern because float16 storage is
    // accessed as uint16_t. It reaches the encoder only if the encoder declares "input_1".
    auto gate = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 1, 1, 1}, DataType::float16);
    gate->data<std::uint16_t>()[0] = platform::ml::floatToFloat16(1.0f);
    encoderInputs.emplace("input_1", gate);
    const auto encoderOutput = encoder.prediction(ctcDeclaredInputs(encoder, std::move(encoderInputs)));

    // The raw output is preferred when the encoder offers both. Whichever is found goes through
    // the same log softmax.
    auto head = encoderOutput.multiArrayValue("ctc_head_raw_output");
    if (!head) head = encoderOutput.multiArrayValue("ctc_head_output");
    if (!head)
        throw ASRError::processingFailed(
            "Missing CTC head output from encoder model (expected ctc_head_raw_output or ctc_head_output)");
    auto rows = applyLogSoftmax(ctcHeadRows(*head), blankId_, temperature_, blankBias_);
    // Trimming has to see the frames of the whole window, since it works out the samples per frame
    // from their number.
    return trimCtcPaddingFrames(std::move(rows), count, maxModelSamples_, sampleRate_);
}

CtcLogProbResult CtcKeywordSpotter::computeLogProbsChunked(std::span<const float> audioSamples) const {
    const auto total = static_cast<std::int64_t>(audioSamples.size());
    std::vector<CtcLogProbResult> windows;
    // No range is longer than maxModelSamples_, so computeLogProbs cuts nothing off. The ranges
    // come in time order, which joinCtcWindows needs to line up neighbouring windows.
    for (const auto& [start, end] : ctcWindowRanges(total, maxModelSamples_, chunkOverlapSamples_)) {
        windows.push_back(computeLogProbs(
            audioSamples.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start))));
    }
    return joinCtcWindows(windows, chunkOverlapSamples_, sampleRate_, total);
}

SpotKeywordsResult CtcKeywordSpotter::spotKeywordsWithLogProbs(std::span<const float> audioSamples,
                                                               const CustomVocabularyContext& customVocabulary,
                                                               std::optional<float> minScore) const {
    if (audioSamples.empty()) return {};
    // Audio of exactly maxModelSamples_ still fits one window and takes the direct path.
    const auto inferred = static_cast<std::int64_t>(audioSamples.size()) > maxModelSamples_
                              ? computeLogProbsChunked(audioSamples)
                              : computeLogProbs(audioSamples);
    if (inferred.logProbs.empty()) return {};
    const double usedDuration =
        static_cast<double>(inferred.audioSamplesUsed) / static_cast<double>(sampleRate_);
    auto result = ombrisonic::spotKeywordsFromLogProbs(inferred.logProbs, inferred.frameDuration, customVocabulary,
                                                       minScore, blankId_, usedDuration);
    // The frame total of the inference replaces the one set by the search, in the result and in
    // each detection, so that the two agree.
    result.totalFrames = inferred.totalFrames;
    for (auto& detection : result.detections) detection.totalFrames = inferred.totalFrames;
    return result;
}

SpotKeywordsResult CtcKeywordSpotter::spotKeywordsFromLogProbs(const CtcLogProbs& logProbs, double frameDuration,
                                                               const CustomVocabularyContext& customVocabulary,
                                                               std::optional<float> minScore) const {
    // The namespace qualifier is required: without it, name lookup would stop at the member
    // functions of the same name and not find the free function.
    return ombrisonic::spotKeywordsFromLogProbs(logProbs, frameDuration, customVocabulary, minScore, blankId_);
}

CtcLogProbs CtcKeywordSpotter::applyLogSoftmax(const CtcLogProbs& rawLogits, std::int64_t blankId, float temperature,
                                               float blankBias) {
    // Without the qualifier this would call itself without end.
    return ombrisonic::applyLogSoftmax(rawLogits, blankId, temperature, blankBias);
}

}  // namespace ombrisonic
