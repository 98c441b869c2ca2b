/*
 * Runs the four Paraformer models in sequence over 16 kHz samples and returns plain text or timed
 * segments. recognize carries the data from preprocessor to encoder, then to the weight model,
 * integrate-and-fire and the decoder, and hands back logits, token count and weights in a
 * Recognition. Both span entry points hold mutex_ around that whole run and differ in what they
 * make of the result. The file entry points decode the audio and forward to them. A model output
 * that is absent or has the wrong shape ends the run with an ASRError naming the step.
 */
#include "ombrisonic/asr/paraformer/ParaformerManager.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/paraformer/ParaformerConfig.h"
#include "ombrisonic/asr/sensevoice/SenseVoiceConfig.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"

#include <algorithm>
#include <cstring>

namespace ombrisonic {

namespace {

namespace ml = platform::ml;
namespace PC = ParaformerConfig;

const AppLogger& paraformerManagerLogger() {
    static const AppLogger logger("ParaformerManager");
    return logger;
}

// Shape {1}, as the models take their length and count inputs as one-element int32 arrays.
std::shared_ptr<ml::MultiArray> paraformerInt32(std::int64_t value) {
    auto array = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
    array->data<std::int32_t>()[0] = static_cast<std::int32_t>(value);
    return array;
}

// Value (0, row, column) of a rank-3 array; float32 read from memory, others converted.
float paraformerAt(const ml::MultiArray& array, std::int64_t row, std::int64_t column) {
    if (array.dataType() == ml::DataType::float32) {
        const auto& strides = array.strides();
        // Strides count elements, not bytes. Row and column go through them because the array may
        // be padded; the batch index is 0 and adds nothing.
        return array.data<float>()[row * strides[1] + column * strides[2]];
    }
    return static_cast<float>(array.value({0, row, column}));
}

}  // namespace

// Result of one pass through the models. A tokenCount of 0 means that nothing fired: logits is
// then null and must not be dereferenced, though weights is filled.
struct ParaformerManager::Recognition {
    std::shared_ptr<ml::MultiArray> logits;
    std::int64_t tokenCount = 0;
    std::vector<float> weights;
};

ParaformerManager::ParaformerManager(ParaformerModels models) : models_(std::move(models)) {}

// Downloads the models if needed, through ParaformerModels::downloadAndLoad, and wraps them in a
// manager.
std::unique_ptr<ParaformerManager> ParaformerManager::load(ParaformerPrecision precision,
                                                           const ProgressHandler& progressHandler,
                                                           const std::optional<std::filesystem::path>& modelsDirectory) {
    return std::make_unique<ParaformerManager>(
        ParaformerModels::downloadAndLoad(precision, progressHandler, modelsDirectory));
}

// Takes no lock itself; both callers hold mutex_ while it runs. Throws ASRError::processingFailed
// if a model gives no usable output.
ParaformerManager::Recognition ParaformerManager::recognize(std::span<const float> samples) const {
    // Preprocess.
    auto waveform = std::make_shared<ml::MultiArray>(
        std::vector<std::int64_t>{1, static_cast<std::int64_t>(samples.size())}, ml::DataType::float32);
    float* wave = waveform->data<float>();
    // The preprocessor gets samples scaled by waveformScale. The caller's span stays as it is, and
    // the timestamp code later measures energy on those unscaled samples.
    for (std::size_t i = 0; i < samples.size(); ++i) wave[i] = samples[i] * PC::waveformScale;
    const auto features =
        models_.preprocessor->prediction(ml::DictionaryFeatureProvider({{"waveform", waveform}})).multiArrayValue("features");
    // A feature dimension wider than featureDim is accepted; only the first featureDim columns are
    // copied below.
    if (!features || features->shape().size() != 3 || features->shape()[2] < PC::featureDim)
        throw ASRError::processingFailed("Paraformer preprocessor produced no `features`");

    std::int64_t frames = features->shape()[1];
    // The decoder's `enc` input has room for decoderEncFrames rows, so the limit applies before
    // the encoder runs. With a limit of 512, 600 frames lose their last 88, and all later steps
    // work with the cut count.
    if (frames > PC::decoderEncFrames) {
        paraformerManagerLogger().warning("audio too long (" + std::to_string(frames) + " frames); truncating to " +
                                          std::to_string(PC::decoderEncFrames));
        frames = PC::decoderEncFrames;
    }
    // The encoder input has the bucket's length, not the audio's: 129 frames go into a 256-row
    // array. The real count travels beside it as `speech_lengths`.
    const std::int64_t bucket = PC::pickEncoderBucket(frames);

    // Encode.
    auto speech = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, bucket, PC::featureDim},
                                                   ml::DataType::float32);
    float* speechData = speech->data<float>();
    const std::int64_t featureValues = frames * PC::featureDim;
    // One block copy is right only if rows follow each other without gaps and are exactly
    // featureDim wide. Other layouts and types go value by value through paraformerAt.
    if (features->dataType() == ml::DataType::float32 && features->isContiguous() &&
        features->shape()[2] == PC::featureDim) {
        std::memcpy(speechData, features->data<float>(), static_cast<std::size_t>(featureValues) * sizeof(float));
    } else {
        for (std::int64_t t = 0; t < frames; ++t)
            for (std::int64_t d = 0; d < PC::featureDim; ++d)
                speechData[t * PC::featureDim + d] = paraformerAt(*features, t, d);
    }
    const auto encoded =
        models_.encoder
            ->prediction(ml::DictionaryFeatureProvider({{"speech", speech}, {"speech_lengths", paraformerInt32(frames)}}))
            .multiArrayValue("enc_out");
    // A short or narrow output is refused rather than read past its end.
    if (!encoded || encoded->shape().size() != 3 || encoded->shape()[1] < frames ||
        encoded->shape()[2] < PC::encoderDim)
        throw ASRError::processingFailed("Paraformer encoder produced no `enc_out`");

    // Weights.
    const auto alphas =
        models_.cifAlphas->prediction(ml::DictionaryFeatureProvider({{"enc_out", encoded}})).multiArrayValue("alphas");
    // Checked against the cut frame count, because the loops below read `frames` weights without
    // further bounds checks.
    if (!alphas || alphas->shape().size() != 2 || alphas->shape()[1] < frames)
        throw ASRError::processingFailed("Paraformer CifAlphas produced no `alphas`");
    Recognition result;
    result.weights.reserve(static_cast<std::size_t>(frames));
    if (alphas->dataType() == ml::DataType::float32) {
        const float* weights = alphas->data<float>();
        // Neighbouring weights may lie more than one element apart, hence the stride.
        const std::int64_t stride = alphas->strides()[1];
        for (std::int64_t i = 0; i < frames; ++i) result.weights.push_back(weights[i * stride]);
    } else {
        for (std::int64_t i = 0; i < frames; ++i) result.weights.push_back(static_cast<float>(alphas->value({0, i})));
    }

    // Encoder frames and integrate-and-fire.
    std::vector<std::vector<float>> encoderFrames(static_cast<std::size_t>(frames));
    // Copies each frame into a row of its own: integrateAndFire needs vectors, and the decoder
    // input is filled from the same rows. Only the first `frames` rows are taken, so the bucket's
    // padding never reaches either.
    for (std::int64_t t = 0; t < frames; ++t) {
        auto& row = encoderFrames[static_cast<std::size_t>(t)];
        row.resize(static_cast<std::size_t>(PC::encoderDim));
        // memcpy needs float32 values that lie side by side within a row. The gap between rows may
        // be any size, as strides()[1] covers it. Other types, such as float16, are converted one
        // by one below.
        if (encoded->dataType() == ml::DataType::float32 && encoded->strides()[2] == 1) {
            const float* source = encoded->data<float>() + t * encoded->strides()[1];
            std::memcpy(row.data(), source, row.size() * sizeof(float));
            continue;
        }
        for (std::int64_t d = 0; d < PC::encoderDim; ++d) row[static_cast<std::size_t>(d)] = paraformerAt(*encoded, t, d);
    }
    const ParaformerCif::Fired fired = ParaformerCif::integrateAndFire(encoderFrames, result.weights);
    // The decoder takes at most decoderMaxTokens embeddings; later fires are dropped. With a limit
    // of 128, 200 fires give the first 128 tokens.
    const auto count = std::min<std::int64_t>(static_cast<std::int64_t>(fired.embeddings.size()), PC::decoderMaxTokens);
    // Silence ends here: the decoder is not run and the callers return an empty result.
    if (count == 0) return result;

    // Decode.
    auto enc = std::make_shared<ml::MultiArray>(
        std::vector<std::int64_t>{1, PC::decoderEncFrames, PC::encoderDim}, ml::DataType::float32);
    // Both decoder inputs have a fixed size whatever the audio length. `elen` and `tn` tell the
    // decoder how many rows of `enc` and `ac` hold data.
    float* encData = enc->data<float>();
    for (std::int64_t t = 0; t < frames; ++t)
        std::memcpy(encData + t * PC::encoderDim, encoderFrames[std::size_t(t)].data(), PC::encoderDim * sizeof(float));
    auto ac = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, PC::decoderMaxTokens, PC::encoderDim},
                                               ml::DataType::float32);
    float* acData = ac->data<float>();
    for (std::int64_t k = 0; k < count; ++k)
        std::memcpy(acData + k * PC::encoderDim, fired.embeddings[std::size_t(k)].data(), PC::encoderDim * sizeof(float));
    auto logits = models_.decoder
                      ->prediction(ml::DictionaryFeatureProvider({{"enc", enc},
                                                                  {"elen", paraformerInt32(frames)},
                                                                  {"ac", ac},
                                                                  {"tn", paraformerInt32(count)}}))
                      .multiArrayValue("logits");
    // The callers take one id from each of the first `count` rows, so fewer rows are refused here.
    if (!logits || logits->shape().size() != 3 || logits->shape()[1] < count)
        throw ASRError::processingFailed("Paraformer decoder produced no `logits`");
    result.logits = std::move(logits);
    result.tokenCount = count;
    return result;
}

// The lock is held through the whole model run, so calls on one manager take turns.
std::string ParaformerManager::transcribe(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    const Recognition recognition = recognize(samples);
    if (recognition.tokenCount == 0) return {};
    return ParaformerCif::decodeIds(argmaxPerFrame(*recognition.logits, recognition.tokenCount), models_.vocabulary);
}

std::vector<TimestampedSegment> ParaformerManager::transcribeWithTimestamps(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    const Recognition recognition = recognize(samples);
    if (recognition.tokenCount == 0) return {};
    // buildSegments wants a vector, so the span is copied. It gets the full audio, even when
    // recognition covered only its first frames.
    return ParaformerTimestamps::buildSegments(*recognition.logits, recognition.tokenCount, models_.vocabulary,
                                               recognition.weights, std::vector<float>(samples.begin(), samples.end()));
}

// Reads the file before any lock is taken. The span overload does the locking, so this one must
// not hold mutex_ when it calls it.
std::string ParaformerManager::transcribe(const std::filesystem::path& audioFile) {
    const AudioConverter converter(std::nullopt, AudioConverter::ResamplerQuality::balanced, false);
    const std::vector<float> samples = converter.resampleAudioFile(audioFile);
    return transcribe(std::span<const float>(samples));
}

// Same order as the text version: decode the file first, then let the span overload lock and run.
std::vector<TimestampedSegment> ParaformerManager::transcribeWithTimestamps(const std::filesystem::path& audioFile) {
    const AudioConverter converter(std::nullopt, AudioConverter::ResamplerQuality::balanced, false);
    const std::vector<float> samples = converter.resampleAudioFile(audioFile);
    return transcribeWithTimestamps(std::span<const float>(samples));
}

}  // namespace ombrisonic
