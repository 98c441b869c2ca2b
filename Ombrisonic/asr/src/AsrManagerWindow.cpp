// One window through the preprocessor, the encoder (or a ladder function) and
// the greedy decoder.

#include "AsrManagerSnapshot.h"
#include "ExportedFrontEnd.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/TdtDecoderV3.h"
#include "ombrisonic/foundation/ASRConstants.h"
#include "ombrisonic/foundation/MLArrayCache.h"
#include "platform/concurrency/CancellationError.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ombrisonic {
namespace {

using platform::ml::DataType;
using platform::ml::DictionaryFeatureProvider;
using platform::ml::FeatureDictionary;
using platform::ml::FeatureProvider;
using platform::ml::MultiArray;

constexpr std::int64_t kFrameSamples = ASRConstants::samplesPerEncoderFrame;
constexpr std::int64_t kManagerWindowSamples = ASRConstants::maxModelSamples;
// Both trim constants are sample counts at 16 kHz: 3200 / 16000 is 0.2 s and 32000 / 16000 is 2 s.
constexpr std::int64_t kTrimSamples = 3200;        // 200 ms
constexpr std::int64_t kMinTrimmedSamples = 32000;  // 2 s

// Rounds up: 0 samples give 0 frames, and one sample past a frame boundary adds a whole frame.
std::int64_t framesFor(std::int64_t samples) { return (samples + kFrameSamples - 1) / kFrameSamples; }

std::string joinedSorted(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {  // std::set is already ascending
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

// Collects the features into a new dictionary, so that sliceMel and withFullMelLength can replace
// one entry and leave the provider they were given unchanged. Names without a value are skipped.
FeatureDictionary featuresOf(const FeatureProvider& provider) {
    FeatureDictionary features;
    for (const std::string& name : provider.featureNames()) {
        if (auto value = provider.featureValue(name)) features.emplace(name, *value);
    }
    return features;
}

// Gives the cached input buffer back however the window ends.
class CachedArrayReturn {
public:
    // The cache is held by reference and must outlive this object.
    CachedArrayReturn(MLArrayCache& cache, std::shared_ptr<MultiArray> array)
        : cache_(cache), array_(std::move(array)) {}
    ~CachedArrayReturn() {
        if (array_) cache_.returnArray(std::move(array_));
    }
    // A copy would return the same buffer to the cache a second time, so copying is ruled out.
    CachedArrayReturn(const CachedArrayReturn&) = delete;
    CachedArrayReturn& operator=(const CachedArrayReturn&) = delete;

private:
    MLArrayCache& cache_;
    std::shared_ptr<MultiArray> array_;
};

}  // namespace

// Builds the preprocessor's two inputs, the signal and the number of samples that count in it. The
// signal buffer is borrowed from arrayCache_, and the caller has to give it back, which
// decodeWindowCapped does through CachedArrayReturn. Without a length, all the samples count.
std::shared_ptr<DictionaryFeatureProvider> AsrManager::makePreprocessorInput(std::span<const float> samples,
                                                                             std::optional<std::int64_t> length) {
    const auto n = static_cast<std::int64_t>(samples.size());
    std::shared_ptr<MultiArray> signal = arrayCache_->getArray({1, n}, DataType::float32);
    float* data = signal->data<float>();
    // A cached array may not place its samples next to each other. A block copy is right only for
    // stride 1; otherwise each sample goes to its own strided position.
    const std::int64_t stride = signal->strides().back();
    if (stride == 1) {
        // An empty span may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (n > 0) std::memcpy(data, samples.data(), samples.size() * sizeof(float));
    } else {
        for (std::int64_t i = 0; i < n; ++i) data[i * stride] = samples[static_cast<std::size_t>(i)];
    }
    auto audioLength = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::int32);
    audioLength->data<std::int32_t>()[0] = static_cast<std::int32_t>(length.value_or(n));
    return std::make_shared<DictionaryFeatureProvider>(
        FeatureDictionary{{"audio_signal", signal}, {"audio_length", audioLength}});
}

// Matches features to the model by input name. The preprocessor's output comes first and its own
// input fills the gaps, so an encoder that asks for both mel and audio_length can take the second
// from the fallback. A name found in neither is an error that lists what was available.
std::shared_ptr<const FeatureProvider> AsrManager::buildEncoderInput(
    const platform::ml::Model& model, const std::shared_ptr<const FeatureProvider>& primary,
    const FeatureProvider& fallback) {
    const std::vector<std::string>& inputNames = model.modelDescription().inputNames;
    const std::set<std::string> primaryNames = primary->featureNames();
    const bool primaryHasAll = std::all_of(inputNames.begin(), inputNames.end(),
                                           [&](const std::string& name) { return primaryNames.contains(name); });
    // When nothing is missing, the provider is passed on as it is, along with any features the
    // model does not ask for.
    if (primaryHasAll) return primary;

    FeatureDictionary features;
    for (const std::string& name : inputNames) {
        if (auto value = primary->featureValue(name)) {
            features.emplace(name, *value);
        } else if (auto fallbackValue = fallback.featureValue(name)) {
            features.emplace(name, *fallbackValue);
        } else {
            throw ASRError::processingFailed("Missing required encoder input: " + name + ". Available inputs: " +
                                             joinedSorted(primaryNames) + ", " + "fallback inputs: " +
                                             joinedSorted(fallback.featureNames()));
        }
    }
    return std::make_shared<DictionaryFeatureProvider>(std::move(features));
}

// Cuts a mel of shape [1, bins, width] to its first frames columns for a ladder function of fixed
// width. It returns the provider unchanged when there is no mel, the mel is not three-dimensional
// or it already has that width. It can only shorten: a larger width, a batch other than 1 or a
// type other than float32 throws. mel_length is not touched.
std::shared_ptr<const FeatureProvider> AsrManager::sliceMel(const std::shared_ptr<const FeatureProvider>& provider,
                                                            std::int64_t frames) {
    const std::shared_ptr<MultiArray> mel = provider->multiArrayValue("mel");
    if (!mel || mel->shape().size() != 3 || mel->shape()[2] == frames) return provider;
    const auto& shape = mel->shape();
    if (shape[0] != 1 || shape[2] < frames || frames < 0 || mel->dataType() != DataType::float32) {
        throw ASRError::processingFailed("Cannot slice mel " + platform::ml::shapeText(shape) + " of type " +
                                         std::to_string(platform::ml::rawValue(mel->dataType())) + " to " +
                                         std::to_string(frames) + " frames");
    }
    const std::int64_t bins = shape[1];
    auto sliced = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, bins, frames}, DataType::float32);
    const float* source = mel->data<float>();
    float* destination = sliced->data<float>();
    // The source is read by its own strides, while the output rows are written without gaps.
    // Cutting a packed mel from 1500 to 1000 frames, bin 2 is read from offset 3000 and written at
    // offset 2000.
    const std::int64_t rowStride = mel->strides()[1];
    const std::int64_t frameStride = mel->strides()[2];
    for (std::int64_t c = 0; c < bins; ++c) {
        const float* row = source + c * rowStride;
        float* out = destination + c * frames;
        if (frameStride == 1) {
            std::memcpy(out, row, static_cast<std::size_t>(frames) * sizeof(float));
        } else {
            for (std::int64_t f = 0; f < frames; ++f) out[f] = row[f * frameStride];
        }
    }
    FeatureDictionary features = featuresOf(*provider);
    // The copied dictionary already has a mel entry, and emplace would keep that old one.
    features.insert_or_assign("mel", platform::ml::FeatureValue(sliced));
    return std::make_shared<DictionaryFeatureProvider>(std::move(features));
}

// Makes mel_length claim the full width of the mel, so that the encoder treats every column as
// valid, filler included. If either feature is missing or the mel is not three-dimensional, the
// provider is returned unchanged.
std::shared_ptr<const FeatureProvider> AsrManager::withFullMelLength(
    const std::shared_ptr<const FeatureProvider>& provider) {
    const std::shared_ptr<MultiArray> mel = provider->multiArrayValue("mel");
    const std::shared_ptr<MultiArray> melLength = provider->multiArrayValue("mel_length");
    if (!mel || mel->shape().size() != 3 || !melLength) return provider;
    // A new array with the same shape and type is filled, so the length reported by the
    // preprocessor stays as it was.
    auto fullLength = std::make_shared<MultiArray>(melLength->shape(), melLength->dataType());
    if (fullLength->count() > 0) fullLength->setValue(std::int64_t{0}, static_cast<double>(mel->shape()[2]));
    FeatureDictionary features = featuresOf(*provider);
    features.insert_or_assign("mel_length", platform::ml::FeatureValue(fullLength));
    return std::make_shared<DictionaryFeatureProvider>(std::move(features));
}

// Returns the samples and the count to treat as real. With padding on, 2.5 frames of audio become
// 3, and the added silence is included in the count. The count stays at the input size when
// padding is off, the audio is already aligned or the padded length would exceed the model window.
std::pair<std::vector<float>, std::int64_t> AsrManager::padToFrameBoundary(std::span<const float> samples,
                                                                           bool enabled) {
    const auto n = static_cast<std::int64_t>(samples.size());
    const std::int64_t padded = framesFor(n) * kFrameSamples;
    std::vector<float> out(samples.begin(), samples.end());
    if (enabled && padded > n && padded <= kManagerWindowSamples) {
        out.resize(static_cast<std::size_t>(padded), 0.0F);
        return {std::move(out), padded};
    }
    return {std::move(out), n};
}

AsrManager::WindowDecodeResult AsrManager::decodeWindow(
    std::span<const float> windowSamples, std::optional<std::int64_t> realSampleCount,
    std::optional<std::int64_t> validFrameCount, InferenceLengthPolicy lengthPolicy, TdtDecoderState& decoderState,
    int leadingContextFrames, bool isLastChunk, std::optional<bool> flushPendingTokens, int windowFrameOffset,
    std::optional<Language> language, std::optional<int> emitTokensAfterFrame, std::optional<int> initialTimeIndex,
    std::stop_token stop) {
    return decodeWindowCapped(windowSamples, realSampleCount, validFrameCount, lengthPolicy, decoderState,
                              leadingContextFrames, isLastChunk, flushPendingTokens, windowFrameOffset, language,
                              emitTokensAfterFrame, initialTimeIndex, std::move(stop), std::nullopt);
}

// Runs one window through the models: trim if asked, preprocess, encode, then decode greedily. The
// length policy decides how much audio each stage is told is valid. Each model result is checked
// before the next stage uses it, and decoderState is passed by reference so that the caller can
// carry it into a later window. A missing model or a malformed output throws.
AsrManager::WindowDecodeResult AsrManager::decodeWindowCapped(
    std::span<const float> windowSamples, std::optional<std::int64_t> realSampleCount,
    std::optional<std::int64_t> validFrameCount, InferenceLengthPolicy lengthPolicy, TdtDecoderState& decoderState,
    int leadingContextFrames, bool isLastChunk, std::optional<bool> flushPendingTokens, int windowFrameOffset,
    std::optional<Language> language, std::optional<int> emitTokensAfterFrame, std::optional<int> initialTimeIndex,
    std::stop_token stop, std::optional<std::int64_t> tokenCap) {
    const auto sampleCount = static_cast<std::int64_t>(windowSamples.size());
    const std::int64_t realLength = realSampleCount.value_or(sampleCount);
    const bool trimmed = lengthPolicy.contains(InferenceLengthPolicy::trimmedTail);

    // Trimmed tail: a frame-aligned length at least 200 ms short of the real
    // one (never below 2 s), the cut samples silenced on a private copy.
    std::int64_t length = realLength;
    // Declared outside the branch because samples may point into it until the preprocessor input
    // has been built.
    std::vector<float> trimmedSamples;
    std::span<const float> samples = windowSamples;
    if (trimmed) {
        // The result is rounded down to whole frames. For 40000 real samples the target is 36800
        // before rounding; for 33000 the difference of 29800 is first raised to 32000.
        const std::int64_t target = std::max(realLength - kTrimSamples, kMinTrimmedSamples) / kFrameSamples *
                                    kFrameSamples;
        const std::int64_t silenceEnd = std::min(realLength, sampleCount);
        // The silencing runs only when the cut lies before the end of both the buffer and the real
        // audio, which keeps the fill inside the copy and its range in order.
        if (target < sampleCount && target < silenceEnd) {
            trimmedSamples.assign(windowSamples.begin(), windowSamples.end());
            std::fill(trimmedSamples.begin() + target, trimmedSamples.begin() + silenceEnd, 0.0F);
            samples = trimmedSamples;
        }
        length = target;
    }

    // This has to come before the snapshot, which carries the options to the model calls below.
    predictionOptions();  // created on first use
    const Snapshot s = snapshot();

    const bool fullPreprocessor = lengthPolicy.contains(InferenceLengthPolicy::preprocessorFull);
    // With preprocessorFull no length is given, so the whole buffer counts as audio, including
    // zero filler and a silenced tail.
    const std::shared_ptr<DictionaryFeatureProvider> preprocessorInput =
        makePreprocessorInput(samples, fullPreprocessor ? std::nullopt : std::optional<std::int64_t>(length));
    // The buffer is held until the function ends, not just until the preprocessor has run, because
    // buildEncoderInput may still take audio_signal from this input. It also goes back when a
    // later step throws.
    const CachedArrayReturn giveBack(*arrayCache_, preprocessorInput->multiArrayValue("audio_signal"));

    if (!s.preprocessor) throw ASRError::notInitialized();
    // Cancellation is checked right before each model run, and the decoder receives the same stop
    // token.
    platform::checkCancellation(stop);
    auto preprocessed = std::make_shared<DictionaryFeatureProvider>(
        exportedfrontend::predictPreprocessor(*s.preprocessor, *preprocessorInput, s.predictionOptions));

    // Without a separate encoder the preprocessor's output must already contain the encoder
    // features; the checks after this block apply to both cases.
    std::shared_ptr<const FeatureProvider> encoded = preprocessed;
    if (s.encoder) {
        // If the preprocessor reports no mel length, this maximum keeps narrower ladder functions
        // from being chosen, since they might cut off valid frames.
        std::int64_t validMel = std::numeric_limits<std::int64_t>::max();
        if (const auto melLength = preprocessed->multiArrayValue("mel_length"); melLength && melLength->count() > 0) {
            validMel = platform::ml::saturatingInteger<std::int64_t>(melLength->value(std::int64_t{0}));
        }
        const platform::ml::Model* chosen = s.encoder.get();
        std::optional<std::int64_t> targetFrames;
        // The first function wide enough wins, so the ladder must be in ascending width for the
        // smallest fit to be found. With widths 500, 1000 and 1500 and 700 valid frames, the 1000
        // one is chosen and the mel is cut to 1000. If none fits, the main encoder runs on the
        // uncut mel.
        for (const EncoderLadderFunction& function : s.ladder) {
            if (function.model && function.melFrames >= validMel) {
                chosen = function.model.get();
                targetFrames = function.melFrames;
                break;
            }
        }
        // An exported encoder takes the preprocessor's output directly; the others have their
        // inputs matched by name.
        std::shared_ptr<const FeatureProvider> encoderInput =
            exportedfrontend::isExportedEncoder(*chosen) ? preprocessed
                                                         : buildEncoderInput(*chosen, preprocessed, *preprocessorInput);
        if (targetFrames) encoderInput = sliceMel(encoderInput, *targetFrames);
        // This must follow the slicing. sliceMel leaves mel_length alone, so in the reverse order
        // the length would name the uncut width.
        if (lengthPolicy.contains(InferenceLengthPolicy::encoderFull)) encoderInput = withFullMelLength(encoderInput);
        platform::checkCancellation(stop);
        encoded = std::make_shared<DictionaryFeatureProvider>(
            exportedfrontend::predictEncoder(*chosen, *encoderInput, s.predictionOptions));
    }

    const std::shared_ptr<MultiArray> encoderOutput = encoded->multiArrayValue("encoder");
    if (!encoderOutput) throw ASRError::processingFailed("Invalid encoder output");
    const std::shared_ptr<MultiArray> encoderLength = encoded->multiArrayValue("encoder_length");
    if (!encoderLength || encoderLength->count() < 1) {
        throw ASRError::processingFailed("Invalid encoder output length");
    }
    const int sequenceLength = platform::ml::saturatingInteger<int>(encoderLength->value(std::int64_t{0}));

    // A trimmed window ignores the caller's validFrameCount, because that count would reach into
    // the silenced tail. Otherwise the caller's count wins over the one derived from the real
    // length.
    std::int64_t validFrames = 0;
    if (trimmed) {
        validFrames = framesFor(length);
    } else {
        validFrames = validFrameCount.value_or(framesFor(realLength));
    }

    if (!s.models || !s.decoder || !s.joint) throw ASRError::notInitialized();
    const AsrModelVersion version = s.models->version();

    // The decoder runs with the model set's blank id and hidden size, and a raised cap when asked.
    ASRConfig decoderConfig = config_;
    decoderConfig.tdtConfig.blankId = version.blankId();
    decoderConfig.encoderHiddenSize = version.encoderHiddenSize();
    // The cap can only be raised. With a configured 150, a tokenCap of 376 gives 376, while one of
    // 100 leaves 150. The change is made on a copy, so config_ keeps its value for other windows.
    if (tokenCap && *tokenCap > decoderConfig.tdtConfig.maxTokensPerChunk) {
        decoderConfig.tdtConfig.maxTokensPerChunk = *tokenCap;
    }
    TdtDecoderV3 decoder(decoderConfig, AppLogger("TDT"), TdtModelInference{});

    // The v3 family gets the language, the vocabulary and the flush choice, and tdtJa only the
    // flush choice. For the remaining versions all three stay unset, and a language hint is merely
    // logged.
    std::optional<Language> decoderLanguage;
    const TdtVocabulary* decoderVocabulary = nullptr;
    std::optional<bool> flush;
    if (version.isV3Family()) {
        decoderLanguage = language;
        decoderVocabulary = s.vocabulary.get();
        flush = flushPendingTokens;
    } else if (version == AsrModelVersion::tdtJa) {
        if (language) {
            logger_.debug(
                "Ignoring `language` hint for tdtJa: TokenLanguageFilter currently supports Latin/Cyrillic only; "
                "Japanese output is always kept.");
        }
        flush = flushPendingTokens;
    } else if (language) {
        logger_.debug(
            "Ignoring `language` hint: script filtering requires the v3 joint decoder; loaded model is " +
            std::string(version.name()) + ".");
    }

    // The frame count is limited to the int range before the cast, so a huge value cannot wrap to
    // a negative one.
    TdtHypothesis hypothesis = decoder.decodeTdtGreedy(
        encoderOutput, sequenceLength, static_cast<int>(std::min<std::int64_t>(validFrames, std::numeric_limits<int>::max())),
        *s.decoder, *s.joint, decoderState, leadingContextFrames, isLastChunk, flush, windowFrameOffset,
        decoderLanguage, decoderVocabulary, s.punctuationTokenIds.get(), emitTokensAfterFrame, initialTimeIndex,
        stop);
    // The length returned is the one the encoder reported, not the valid frame count that limited
    // the decoder.
    return {std::move(hypothesis), sequenceLength};
}

}  // namespace ombrisonic
