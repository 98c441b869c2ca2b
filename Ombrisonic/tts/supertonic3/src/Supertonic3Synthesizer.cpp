/*
 * Turns one piece of text into audio samples by running four models in turn. prepareChunks() first
 * cuts the text so that each piece fits the encoder's fixed window. synthesizeChunk() then
 * predicts a duration, encodes the text, draws random noise sized by that duration, refines it
 * step by step with the vector estimator and passes the result to the vocoder. Models are fetched
 * from the shared store when they are needed, and working data lives in locals. Failures are
 * reported with the name of the stage they belong to.
 */
#include "ombrisonic/tts/supertonic3/Supertonic3Synthesizer.h"

#include "ombrisonic/tts/frontend/Graphemes.h"
#include "ombrisonic/tts/supertonic3/Supertonic3ModelStore.h"
#include "ombrisonic/tts/supertonic3/Supertonic3MultiArray.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace ombrisonic {

namespace {

using platform::ml::DictionaryFeatureProvider;
using platform::ml::FeatureDictionary;
using platform::ml::MultiArray;
using Shape = std::vector<std::int64_t>;

// Upper limit on the elements of a latent tensor, tested before allocation so that an extreme
// predicted duration gives a clear error instead of a huge request.
constexpr std::int64_t kMaxTensorElements = std::numeric_limits<std::int32_t>::max();

// Adds the wanted shape and the actual length to any failure of the maker. Callers name T
// explicitly, because it cannot be deduced from a function pointer passed as std::function.
template <typename T>
std::shared_ptr<MultiArray> st3MakeTensor(
    const std::vector<T>& values, const Shape& shape,
    const std::function<std::shared_ptr<MultiArray>(std::span<const T>, const Shape&)>& maker) {
    try {
        return maker(values, shape);
    } catch (const std::exception& e) {
        throw Supertonic3Error::invalidTensorShape(
            "tensor", supertonic3ListText(shape), "len=" + std::to_string(values.size()) + " (" + e.what() + ")");
    }
}

std::shared_ptr<MultiArray> st3Float32(const std::vector<float>& values, const Shape& shape) {
    return st3MakeTensor<float>(values, shape, Supertonic3MultiArray::makeFloat32);
}

std::shared_ptr<MultiArray> st3Int32(const std::vector<std::int32_t>& values, const Shape& shape) {
    return st3MakeTensor<std::int32_t>(values, shape, Supertonic3MultiArray::makeInt32);
}

// Any exception from the model leaves as inferenceFailed with the stage name, so the caller can
// tell which of the models failed.
DictionaryFeatureProvider st3Run(const char* stage, const platform::ml::Model& model, FeatureDictionary inputs) {
    try {
        return model.prediction(DictionaryFeatureProvider(std::move(inputs)));
    } catch (const std::exception& e) {
        throw Supertonic3Error::inferenceFailed(stage, e.what());
    }
}

std::shared_ptr<MultiArray> st3Output(const DictionaryFeatureProvider& outputs, const char* stage, const char* name) {
    auto array = outputs.multiArrayValue(name);
    if (!array) throw Supertonic3Error::inferenceFailed(stage, std::string("missing '") + name + "' output");
    return array;
}

// Samples of a duration: integer part of duration x rate, in float as the
// model's own pipeline computes it; -1 when it does not fit.
std::int64_t st3WaveLength(float duration, std::int64_t sampleRate) {
    const float product = duration * static_cast<float>(sampleRate);
    // Written as a negated comparison so that NaN is refused too. The bound lies below the largest
    // signed 64-bit value, which keeps the cast on the next line defined.
    if (!(product < 4.0e18f)) return -1;
    return product <= 0.0f ? 0 : static_cast<std::int64_t>(product);
}

// Rounds up, so a partly filled last frame still counts: 1000 samples in chunks of 300 give 1299 /
// 300 = 4 frames. The -1 of st3WaveLength becomes 0 here, so callers that must notice it have to
// test the wave length itself.
std::int64_t st3Frames(std::int64_t waveLength, std::int64_t chunkSize) {
    return waveLength <= 0 ? 0 : (waveLength + chunkSize - 1) / chunkSize;
}

// Puts the batch size in front of the stored dimensions: first 1 with {8, 16} gives {1, 8, 16}.
Shape st3With(std::int64_t first, const std::vector<std::int64_t>& dims) {
    Shape shape{first};
    shape.insert(shape.end(), dims.begin(), dims.end());
    return shape;
}

}  // namespace

Supertonic3Synthesizer::Supertonic3Synthesizer(std::shared_ptr<Supertonic3ModelStore> store,
                                               Supertonic3UnicodeProcessor processor)
    : store_(std::move(store)), processor_(std::move(processor)) {}

// Cuts a chunk again until its preprocessed form fits the encoder window, and appends the pieces
// to out in reading order. The window is measured in Unicode scalars but the cutting limit in
// characters, and one character can hold several scalars, so a chunk within the character limit
// can still be too long.
void Supertonic3Synthesizer::appendPrepared(const std::string& chunk, std::string_view language,
                                            std::int64_t parentLimit, std::vector<std::string>& out) const {
    const auto scalars = static_cast<std::int64_t>(
        unicodeScalarCount(Supertonic3UnicodeProcessor::preprocessText(chunk, language)));
    const auto characters = static_cast<std::int64_t>(graphemeClusters(chunk).size());
    // A single character cannot be divided further, so it is accepted even when it exceeds the
    // window.
    if (scalars <= Supertonic3Constants::textTFixed || characters <= 1) {
        out.push_back(chunk);
        return;
    }
    // Scales the window by this chunk's ratio of characters to scalars and takes one off as
    // margin. With a window of 128, 200 characters that become 256 scalars give 200 * 128 / 256 -
    // 1 = 99. The next line keeps the limit below the chunk's own length, to force a cut, and at 1
    // or more.
    std::int64_t limit = characters * Supertonic3Constants::textTFixed / scalars - 1;
    limit = std::max<std::int64_t>(std::min(limit, characters - 1), 1);
    // Each level cuts with a smaller limit than the one before, so this ends.
    limit = std::min(limit, parentLimit - 1);
    if (limit < 1) {
        out.push_back(chunk);
        return;
    }
    const auto pieces = Supertonic3UnicodeProcessor::chunkText(chunk, limit);
    if (pieces.size() == 1 && pieces.front() == chunk) {
        out.push_back(chunk);  // nothing to cut at: the encoder keeps the first 128 scalars
        return;
    }
    for (const auto& piece : pieces) appendPrepared(piece, language, limit, out);
}

std::vector<std::string> Supertonic3Synthesizer::prepareChunks(std::string_view text, std::string_view language,
                                                               std::int64_t maxChunkLength) const {
    const std::int64_t limit = std::max<std::int64_t>(maxChunkLength, 1);
    std::vector<std::string> out;
    // The first level passes limit + 1 as the parent limit, because appendPrepared takes one off;
    // a second cut may then still use the full limit. A limit of zero or less was raised to 1
    // above.
    for (const auto& chunk : Supertonic3UnicodeProcessor::chunkText(text, limit)) {
        appendPrepared(chunk, language, limit + 1, out);
    }
    return out;
}

// Builds one row per batch item, ones for real frames and zeros for the rest. Lengths {2, 4} with
// a latent length of 4 give 1 1 0 0, then 1 1 1 1.
std::vector<float> Supertonic3Synthesizer::flatLengthMask(const std::vector<std::int64_t>& lengths,
                                                          std::int64_t latentLength) {
    const auto width = static_cast<std::size_t>(std::max<std::int64_t>(latentLength, 0));
    std::vector<float> mask(lengths.size() * width, 0.0f);
    for (std::size_t b = 0; b < lengths.size(); ++b) {
        const auto ones = static_cast<std::size_t>(std::clamp<std::int64_t>(lengths[b], 0, latentLength));
        std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(b * width), ones, 1.0f);
    }
    return mask;
}

// Sizes the latent from the longest duration and fills it with normal noise, laid out as batch,
// channel, frame. With a base chunk of 100, a factor of 3 and a latent dimension of 4, there are
// 12 channels and 300 samples per frame; 2.0 s at 1000 samples per second is 2000 samples, hence 7
// frames.
Supertonic3Synthesizer::NoisyLatent Supertonic3Synthesizer::sampleNoisyLatent(const std::vector<float>& durations,
                                                                             std::int64_t sampleRate,
                                                                             std::int64_t baseChunkSize,
                                                                             std::int64_t chunkCompressFactor,
                                                                             std::int64_t latentDim) {
    NoisyLatent latent;
    latent.batch = static_cast<std::int64_t>(durations.size());
    latent.channels = latentDim * chunkCompressFactor;
    const std::int64_t chunkSize = baseChunkSize * chunkCompressFactor;
    // Must precede the divisions below, which use both values as divisors.
    if (chunkSize < 1 || latent.channels < 1) {
        throw Supertonic3Error::inferenceFailed("duration_predictor", "latent geometry must be positive");
    }
    const float maxDuration = durations.empty() ? 0.0f : *std::max_element(durations.begin(), durations.end());
    const std::int64_t waveLength = st3WaveLength(maxDuration, sampleRate);
    latent.latentLength = st3Frames(waveLength, chunkSize);
    // The negative wave length is tested separately because st3Frames has already turned it into 0
    // frames. The division comes before the product so that channels times length is known to be
    // small when the batch size is multiplied in.
    if (waveLength < 0 || latent.latentLength > kMaxTensorElements / latent.channels ||
        latent.batch * latent.channels * latent.latentLength > kMaxTensorElements) {
        throw Supertonic3Error::inferenceFailed("duration_predictor",
                                                "predicted duration " + std::to_string(maxDuration) +
                                                    " s needs a latent too large to allocate");
    }
    const auto frames = static_cast<std::size_t>(latent.latentLength);
    const auto channels = static_cast<std::size_t>(latent.channels);
    latent.noise.resize(static_cast<std::size_t>(latent.batch) * channels * frames);

    std::random_device device;
    // Two draws fill the 64 bits of the seed. The generator is local, so calls share no state and
    // the same text gets different noise each time.
    std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^ device());
    // Keeps the top 24 bits, as many as a float represents exactly, and scales them to the range
    // from 0 up to but not including 1.
    const auto uniform = [&generator] { return static_cast<float>(generator() >> 40) * 0x1.0p-24f; };
    for (auto& value : latent.noise) {
        // log(0) is minus infinity, so u1 is held at 0.0001 or more. That also limits the noise to
        // a magnitude of about 4.29.
        const float u1 = std::max(uniform(), 0.0001f);
        const float u2 = uniform();
        // Box-Muller transform: two uniform values give one normally distributed value.
        value = std::cos(u2 * 6.283185f) * std::sqrt(-2.0f * std::log(u1));
    }
    std::vector<std::int64_t> lengths;
    lengths.reserve(durations.size());
    // Each item gets its own frame count here, while the tensor width comes from the longest one.
    for (const float d : durations) lengths.push_back(st3Frames(st3WaveLength(d, sampleRate), chunkSize));
    latent.mask = flatLengthMask(lengths, latent.latentLength);
    for (std::size_t b = 0; b < lengths.size(); ++b) {
        const auto keep = static_cast<std::size_t>(std::clamp<std::int64_t>(lengths[b], 0, latent.latentLength));
        for (std::size_t c = 0; c < channels; ++c) {
            // Rows are stored one channel after another, so row (b * channels + c) starts at that
            // index times frames. Noise after the item's own length is cleared to agree with the
            // mask.
            const auto row = latent.noise.begin() + static_cast<std::ptrdiff_t>((b * channels + c) * frames);
            std::fill(row + static_cast<std::ptrdiff_t>(keep), row + static_cast<std::ptrdiff_t>(frames), 0.0f);
        }
    }
    return latent;
}

// Makes a step's output fit to be the next step's input. The element count must match; a tensor
// that already has the right shape, float type and contiguous storage is passed through, and
// anything else is copied into a fresh one.
std::shared_ptr<MultiArray> Supertonic3Synthesizer::conformLatent(const std::shared_ptr<MultiArray>& tensor,
                                                                  const Shape& shape) {
    std::int64_t expected = 1;
    for (const auto d : shape) expected *= d;
    if (tensor->count() != expected) {
        throw Supertonic3Error::invalidTensorShape("vector_estimator", supertonic3ListText(shape),
                                                   "count=" + std::to_string(tensor->count()));
    }
    if (tensor->shape() == shape && tensor->dataType() == platform::ml::DataType::float32 && tensor->isContiguous()) {
        return tensor;
    }
    return Supertonic3MultiArray::makeFloat32(Supertonic3MultiArray::extractFloats(*tensor), shape);
}

Supertonic3Synthesizer::ChunkResult Supertonic3Synthesizer::synthesizeChunk(std::string_view text,
                                                                           std::string_view language,
                                                                           const Supertonic3VoiceStyle& style,
                                                                           std::int64_t totalSteps,
                                                                           float speed) const {
    constexpr std::int64_t window = Supertonic3Constants::textTFixed;
    // Encoded as a batch of one, which is why index 0 is used on the results below.
    const auto encoded = processor_.encode({std::string(text)}, {std::string(language)});
    if (totalSteps < 0) throw Supertonic3Error::inferenceFailed("vector_estimator", "totalSteps must not be negative");
    std::vector<std::int32_t> ids;
    ids.reserve(encoded.textIds[0].size());
    for (const auto id : encoded.textIds[0]) {
        // The model takes 32-bit ids, while the encoder yields 64-bit ones. Clamping avoids a
        // wrapped value that would look like a different id.
        ids.push_back(static_cast<std::int32_t>(std::clamp<std::int64_t>(id, std::numeric_limits<std::int32_t>::min(),
                                                                         std::numeric_limits<std::int32_t>::max())));
    }
    // Construction fails unless there are exactly as many ids as the window holds, so the
    // encoder's output must already be padded to that length.
    const auto textIds = st3Int32(ids, {1, window});
    const auto textMask = st3Float32(encoded.textMask[0][0], {1, 1, window});
    const auto styleTtl = st3Float32(style.ttlValues, st3With(1, style.ttlDims));
    const auto styleDp = st3Float32(style.dpValues, st3With(1, style.dpDims));

    const auto durationPredictor = store_->durationPredictor();
    const auto predicted = st3Run("duration_predictor", *durationPredictor,
                                  {{"text_ids", textIds}, {"text_mask", textMask}, {"style_dp", styleDp}});
    auto durations = Supertonic3MultiArray::extractFloats(*st3Output(predicted, "duration_predictor", "duration"));
    // Speed divides the duration: 3.0 s at speed 1.5 becomes 2.0 s. Zero, negative or tiny speeds
    // act as 0.05, so the same 3.0 s grows to 60 s at most.
    const float divisor = std::max(speed, 0.05f);
    for (auto& d : durations) {
        if (!std::isfinite(d) || d < 0.0f) {
            throw Supertonic3Error::inferenceFailed("duration_predictor",
                                                    "predicted duration " + std::to_string(d) + " is not usable");
        }
        d = std::max(d / divisor, 0.05f);
        // Catches what the first check cannot: a NaN speed, which passes through std::max, or a
        // division that overflows to infinity. The minimum of 0.05 s above keeps a zero prediction
        // from giving an empty latent.
        if (!std::isfinite(d)) {
            throw Supertonic3Error::inferenceFailed("duration_predictor", "duration at this speed is not finite");
        }
    }

    const auto textEncoder = store_->textEncoder();
    const auto encodedText = st3Run("text_encoder", *textEncoder,
                                    {{"text_ids", textIds}, {"text_mask", textMask}, {"style_ttl", styleTtl}});
    const auto textEmb = st3Output(encodedText, "text_encoder", "text_emb");

    const auto config = store_->config();
    auto latent = sampleNoisyLatent(durations, config.ae.sampleRate, config.ae.baseChunkSize,
                                    config.ttl.chunkCompressFactor, config.ttl.latentDim);
    const std::int64_t channels = latent.channels;
    const std::int64_t length = latent.latentLength;
    // The length must be known first, because a bucketed estimator is chosen, and perhaps loaded,
    // by it.
    const auto estimator = store_->vectorEstimator(length);
    const std::int64_t padded = std::max(estimator.paddedLength, length);
    if (padded > length) {
        // sampleNoisyLatent checked only the unpadded size, so the wider one needs its own test.
        if (channels * padded > kMaxTensorElements) {
            throw Supertonic3Error::inferenceFailed("duration_predictor", "padded latent too large to allocate");
        }
        std::vector<float> wide(static_cast<std::size_t>(channels * padded), 0.0f);
        for (std::int64_t c = 0; c < channels; ++c) {
            // Widening changes where each channel row starts, so rows are copied one at a time;
            // appending zeros at the end would mix channels. For length 3 padded to 5, channel 1
            // moves from offset 3 to offset 5. The mask has a single row, so resizing it is
            // enough.
            std::copy_n(latent.noise.begin() + c * length, length, wide.begin() + c * padded);
        }
        latent.noise = std::move(wide);
        latent.mask.resize(static_cast<std::size_t>(padded), 0.0f);
    }
    const Shape latentShape{1, channels, padded};
    auto x = st3Float32(latent.noise, latentShape);
    const auto latentMask = st3Float32(latent.mask, {1, 1, padded});
    const auto total = st3Float32({static_cast<float>(totalSteps)}, {1});
    // Steps count from 0 to totalSteps - 1, each feeding its result to the next, while text, style
    // and masks stay fixed. With totalSteps at 0 the loop is skipped and the vocoder receives the
    // plain noise.
    for (std::int64_t step = 0; step < totalSteps; ++step) {
        const auto current = st3Float32({static_cast<float>(step)}, {1});
        const auto denoised = st3Run("vector_estimator", *estimator.model,
                                     {{"noisy_latent", x},
                                      {"text_emb", textEmb},
                                      {"style_ttl", styleTtl},
                                      {"latent_mask", latentMask},
                                      {"text_mask", textMask},
                                      {"current_step", current},
                                      {"total_step", total}});
        x = conformLatent(st3Output(denoised, "vector_estimator", "denoised_latent"), latentShape);
    }
    // Undoes the padding row by row before the vocoder runs, so the padded frames never become
    // audio.
    if (padded > length) {
        const auto values = Supertonic3MultiArray::extractFloats(*x);
        std::vector<float> cropped(static_cast<std::size_t>(channels * length));
        for (std::int64_t c = 0; c < channels; ++c) {
            std::copy_n(values.begin() + c * padded, length, cropped.begin() + c * length);
        }
        x = st3Float32(cropped, {1, channels, length});
    }

    const auto vocoder = store_->vocoder();
    const auto voiced = st3Run("vocoder", *vocoder, {{"latent", x}});
    auto wav = Supertonic3MultiArray::extractFloats(*st3Output(voiced, "vocoder", "wav"));
    const float first = durations.empty() ? 0.0f : durations.front();
    // Frames round up, so the vocoder can return more than the duration asks for. If 2.0 s at 1000
    // samples per second comes back as 2100 samples, the last 100 are cut. A shorter result is not
    // extended, and if the wanted length is 0 the buffer stays whole.
    const std::int64_t wanted =
        std::min(static_cast<std::int64_t>(wav.size()), st3WaveLength(first, config.ae.sampleRate));
    if (wanted >= 1) wav.resize(static_cast<std::size_t>(wanted));
    // The returned duration is the prediction after the speed change, not one recomputed from the
    // sample count. The manager adds these values up for the whole text.
    return {std::move(wav), first};
}

}  // namespace ombrisonic
