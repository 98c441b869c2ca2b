/*
 * Speaks a text in the voice of a prompt recording by running a text encoder, a flow-matching
 * decoder and a vocoder in turn. The prompt's frames per token set the length of the output, and
 * frames for prompt and text lie in one sequence with the prompt in front. Noise drawn from the
 * seed is moved step by step towards speech features, after which only the generated part goes to
 * the vocoder. Most size limits are checked before the first model runs. Failures in array
 * allocation and prediction are rethrown as LuxTtsError with the stage they came from.
 */
#include "ombrisonic/tts/luxtts/LuxTtsSynthesizer.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/TextFormatting.h"
#include "ombrisonic/tts/frontend/SplitMix64Gaussian.h"
#include "ombrisonic/tts/luxtts/LuxTtsConstants.h"
#include "ombrisonic/tts/luxtts/LuxTtsError.h"
#include "ombrisonic/tts/luxtts/LuxTtsMelExtractor.h"
#include "ombrisonic/tts/luxtts/LuxTtsSolver.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/MultiArray.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ombrisonic {
namespace {

namespace C = LuxTtsConstants;
using platform::ml::DataType;
using platform::ml::MultiArray;

const AppLogger& synthesizerLogger() {
    static const AppLogger logger("LuxTtsSynthesizer");
    return logger;
}

std::shared_ptr<MultiArray> makeLuxTtsArray(std::vector<std::int64_t> shape, DataType type) {
    try {
        return std::make_shared<MultiArray>(std::move(shape), type);
    } catch (const std::exception& error) {
        throw LuxTtsError::inferenceFailed("allocation", error.what());
    }
}

// Takes the stage name so that the error tells which model, and for the decoder which step,
// failed. The inputs are moved into the provider, but the arrays are held by shared pointers, so
// the caller can go on using its own.
platform::ml::DictionaryFeatureProvider predictLuxTts(const std::string& stage, const platform::ml::Model& model,
                                                      platform::ml::FeatureDictionary inputs) {
    try {
        return model.prediction(platform::ml::DictionaryFeatureProvider(std::move(inputs)));
    } catch (const std::exception& error) {
        throw LuxTtsError::inferenceFailed(stage, error.what());
    }
}

std::string bracketList(const std::vector<std::int64_t>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(values[i]);
    }
    return out + "]";
}

}  // namespace

// Starts a new stream on every call, so the same seed and count give the same values.
std::vector<float> luxTtsNoise(std::uint64_t seed, std::size_t count) {
    SplitMix64CosineGaussian stream(seed);
    return stream.next(count);
}

LuxTtsSynthesizer::LuxTtsSynthesizer(std::shared_ptr<LuxTtsModelStore> store) : store_(std::move(store)) {}

// Copies a block of rows by cols from the last two dimensions, beginning at the first element, so
// leading dimensions are read at index 0. The destination must have room for rows * cols floats
// and is filled without gaps.
void LuxTtsSynthesizer::readOutput(const MultiArray& array, float* destination, std::int64_t rows, std::int64_t cols,
                                   const std::string& stage) {
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    const std::size_t rank = shape.size();
    // The rank is tested before the shape and strides are indexed with it. Columns must be
    // contiguous because each row is copied in one go; rows may be longer or more numerous than
    // the part that is wanted.
    const bool fits = array.dataType() == DataType::float32 && rank >= 2 && strides[rank - 1] == 1 &&
                      shape[rank - 1] >= cols && shape[rank - 2] >= rows;
    if (!fits) {
        throw LuxTtsError::inferenceFailed(
            stage, "unexpected output layout: shape " + bracketList(shape) + " strides " + bracketList(strides) +
                       " dtype " + std::to_string(platform::ml::rawValue(array.dataType())) + " for " +
                       std::to_string(rows) + "\u00D7" + std::to_string(cols) + " read");
    }
    const auto* base = static_cast<const float*>(array.dataPointer());
    // Rows can be padded. With 3 columns and a row stride of 4, the second row is read from
    // element 4 and written to element 3.
    const std::int64_t rowStride = strides[rank - 2];
    for (std::int64_t r = 0; r < rows; ++r) {
        std::copy_n(base + r * rowStride, cols, destination + r * cols);
    }
}

LuxTtsSynthesisResult LuxTtsSynthesizer::synthesize(std::span<const std::int64_t> promptTokenIds,
                                                    std::span<const std::int64_t> textTokenIds,
                                                    std::span<const float> promptAudio, float speed,
                                                    std::uint64_t seed) const {
    const auto promptTokens = static_cast<std::int64_t>(promptTokenIds.size());
    const auto textTokens = static_cast<std::int64_t>(textTokenIds.size());
    // Besides giving a clear error, this keeps the prompt token count from being zero when the
    // length estimate divides by it.
    if (promptTokens == 0) throw LuxTtsError::tokenizerFailed("prompt produced no tokens");
    if (textTokens == 0) throw LuxTtsError::tokenizerFailed("text produced no tokens");
    if (promptAudio.empty()) throw LuxTtsError::invalidPromptAudio("no samples");
    // Written as a negated comparison so that NaN is refused as well.
    if (!(speed > 0.0F)) throw LuxTtsError::invalidPromptAudio("speed must be > 0 (got " + decimalText(speed) + ")");

    // Prompt gain: a quiet prompt is raised to the target RMS; the output is lowered by the same factor.
    std::vector<float> prompt(promptAudio.begin(),
                              promptAudio.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(promptAudio.size()),
                                                                            C::maxPromptSamples));
    // Summed in double, since adding many small squares in float would lose precision.
    double energy = 0.0;
    for (const float sample : prompt) energy += static_cast<double>(sample) * static_cast<double>(sample);
    const auto meanSquare = static_cast<float>(energy / static_cast<double>(prompt.size()));
    // A zero mean square would make the gain below a division by zero. The negated test also stops
    // a prompt whose samples include NaN.
    if (!(meanSquare > 0.0F)) throw LuxTtsError::invalidPromptAudio("prompt audio is silent");
    const float rms = std::sqrt(meanSquare);
    const bool quiet = rms < C::targetRms;
    if (quiet) {
        // With a target of 0.1, for instance, a prompt at 0.05 is doubled here and the final audio
        // is halved. A prompt at or above the target is left as it is.
        const float gain = C::targetRms / rms;
        for (float& sample : prompt) sample *= gain;
    }

    const auto promptMel = LuxTtsMelExtractor().extract(prompt);
    const auto P = static_cast<std::int64_t>(promptMel.size());
    if (P == 0) throw LuxTtsError::invalidPromptAudio("prompt too short for one mel frame");

    const std::int64_t W = promptTokens + textTokens;
    // One token slot has to stay free behind the real tokens, because frames left over by
    // tokensIndex take their embedding from row W.
    if (W > C::maxTokens - 1) {
        throw LuxTtsError::inputTooLong("prompt + text tokens " + std::to_string(W) + " + pad slot > " +
                                        std::to_string(C::maxTokens));
    }
    // Checked in double before any conversion, so a huge or non-finite estimate cannot wrap.
    const double estimate = LuxTtsSolver::featuresLengthEstimate(P, promptTokens, textTokens, static_cast<double>(speed));
    if (!std::isfinite(estimate) || estimate > static_cast<double>(C::maxFrames)) {
        // The bound lies just under the largest int64 value, so the cast is defined for whatever
        // passes it. Larger and non-finite estimates are printed as decimals.
        const std::string shown = std::isfinite(estimate) && estimate < 9.2e18
                                      ? std::to_string(static_cast<std::int64_t>(estimate))
                                      : decimalText(estimate);
        throw LuxTtsError::inputTooLong("features length " + shown +
                                        " > 1024 frames (shorter text or shorter prompt required)");
    }
    // The estimate is already a whole number, a frame count plus a ceil result, and it is now
    // known to be within maxFrames, so the cast loses nothing.
    const auto F = static_cast<std::int64_t>(estimate);
    const std::int64_t G = F - P;
    // The audio is cut to G - 1 hops further down, so a single generated frame would give no
    // samples.
    if (G < 2) {
        throw LuxTtsError::tokenizerFailed("estimated only " + std::to_string(G) +
                                           " generated frames \u2014 text too short");
    }
    // Takes the first bucket that holds G frames. The list must be in ascending order for this to
    // be the smallest fit and for back() to be the largest.
    const auto bucketIt = std::find_if(C::vocoderBuckets.begin(), C::vocoderBuckets.end(),
                                       [G](std::int64_t bucket) { return bucket >= G; });
    if (bucketIt == C::vocoderBuckets.end()) {
        throw LuxTtsError::inputTooLong("generated frames " + std::to_string(G) +
                                        " exceed the largest vocoder bucket (" +
                                        std::to_string(C::vocoderBuckets.back()) + ")");
    }
    const std::int64_t B = *bucketIt;
    const std::int64_t D = C::featDim;

    // Text encoder.
    auto tokens = makeLuxTtsArray({1, C::maxTokens}, DataType::int32);
    auto tokenMask = makeLuxTtsArray({1, C::maxTokens}, DataType::float32);
    {
        auto* ids = tokens->data<std::int32_t>();
        std::int64_t k = 0;
        // The prompt goes first and the text follows without a gap: 12 prompt and 30 text tokens
        // fill slots 0 to 41, and k ends at W.
        for (const auto part : {promptTokenIds, textTokenIds}) {
            for (const std::int64_t id : part) {
                // The encoder takes int32: a wider id would wrap into another token.
                if (id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max()) {
                    throw LuxTtsError::tokenizerFailed("token id " + std::to_string(id) + " is outside the int32 range");
                }
                ids[k++] = static_cast<std::int32_t>(id);
            }
        }
        // Ones mark padding, starting at slot W. Entries for real tokens are not written and keep
        // the contents the array was created with.
        std::fill(tokenMask->data<float>() + W, tokenMask->data<float>() + C::maxTokens, 1.0F);
    }
    const auto encoder = store_->textEncoder();
    const auto encoded = predictLuxTts("TextEncoder", *encoder, {{"tokens", tokens}, {"padding_mask", tokenMask}});
    const auto embedsArray = encoded.multiArrayValue("token_embeds");
    if (!embedsArray) throw LuxTtsError::inferenceFailed("TextEncoder", "no token_embeds");
    // One row more than there are tokens, to include the pad slot that tokensIndex can point to.
    std::vector<float> embeds(static_cast<std::size_t>((W + 1) * D));
    readOutput(*embedsArray, embeds.data(), W + 1, D, "TextEncoder");

    // Decoder conditions.
    auto textCondition = makeLuxTtsArray({1, C::maxFrames, D}, DataType::float32);
    auto speechCondition = makeLuxTtsArray({1, C::maxFrames, D}, DataType::float32);
    auto frameMask = makeLuxTtsArray({1, C::maxFrames}, DataType::float32);
    // Throws if there are fewer frames than tokens, which a high speed can cause. Otherwise each
    // token gets an equal run of frames and the remainder goes to index W.
    const auto index = LuxTtsSolver::tokensIndex(W, F);
    {
        float* text = textCondition->data<float>();
        for (std::int64_t k = 0; k < F; ++k) {
            std::copy_n(embeds.data() + index[static_cast<std::size_t>(k)] * D, D, text + k * D);
        }
        float* speech = speechCondition->data<float>();
        // Only the prompt's frames are given as speech; the rows after them are what the decoder
        // has to fill in. The features are scaled here and divided by the same factor before the
        // vocoder.
        for (std::int64_t i = 0; i < P; ++i) {
            const auto& frame = promptMel[static_cast<std::size_t>(i)];
            for (std::int64_t c = 0; c < D; ++c) speech[i * D + c] = frame[static_cast<std::size_t>(c)] * C::featScale;
        }
        std::fill(frameMask->data<float>() + F, frameMask->data<float>() + C::maxFrames, 1.0F);
    }

    // Holds just the F real frames. They fill the front of the decoder's larger array, and the
    // frames behind them are masked out.
    std::vector<float> x = luxTtsNoise(seed, static_cast<std::size_t>(F * D));
    auto xArray = makeLuxTtsArray({1, C::maxFrames, D}, DataType::float32);
    auto tArray = makeLuxTtsArray({1}, DataType::float32);
    auto guidance = makeLuxTtsArray({1}, DataType::float32);
    guidance->data<float>()[0] = C::guidanceScale;
    // Returns numSteps + 1 points, which is why step + 1 is still a valid index in the last step.
    const std::vector<double> times = LuxTtsSolver::timeSteps(C::numSteps, C::tShift);

    const auto decoder = store_->fmDecoder();
    std::vector<float> v(x.size());
    for (std::int64_t step = 0; step < C::numSteps; ++step) {
        const auto tCur = static_cast<float>(times[static_cast<std::size_t>(step)]);
        const auto tNext = static_cast<float>(times[static_cast<std::size_t>(step + 1)]);
        // The input arrays are reused for all steps; time and x are the two that change.
        tArray->data<float>()[0] = tCur;
        std::copy(x.begin(), x.end(), xArray->data<float>());
        const std::string stage = "FmDecoder step " + std::to_string(step);
        const auto out = predictLuxTts(stage, *decoder,
                                       {{"t", tArray},
                                        {"x", xArray},
                                        {"text_condition", textCondition},
                                        {"speech_condition", speechCondition},
                                        {"guidance_scale", guidance},
                                        {"padding_mask", frameMask}});
        const auto vArray = out.multiArrayValue("v");
        if (!vArray) throw LuxTtsError::inferenceFailed(stage, "no v output");
        readOutput(*vArray, v.data(), F, D, stage);
        const float toEnd = 1.0F - tCur;
        const float back = -tCur;
        const float keepNoise = 1.0F - tNext;
        const bool last = step == C::numSteps - 1;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Same formula as LuxTtsSolver::anchorEulerUpdate, done in float and in place, so data
            // must be computed before x[i] is overwritten. With x = 1, v = 2, tCur = 0.2 and tNext
            // = 0.6, data is 2.6, the noise estimate is 0.6 and the new x is 0.6 * 0.4 + 2.6 * 0.6
            // = 1.8.
            const float data = x[i] + toEnd * v[i];
            x[i] = last ? data : (x[i] + back * v[i]) * keepNoise + data * tNext;
        }
    }
    const std::vector<float> finalFeatures = std::move(x);

    // Vocoder: only the generated frames, band-major, filled to the bucket with the log floor.
    auto mel = makeLuxTtsArray({1, D, B}, DataType::float32);
    {
        float* melData = mel->data<float>();
        const float floorLog = std::log(C::logMelFloor);
        for (std::int64_t c = 0; c < D; ++c) {
            for (std::int64_t j = 0; j < B; ++j) {
                // Skips the P prompt frames and turns frame-major rows into bands. With P = 3, D =
                // 4 and B = 8, frame j = 1 of band c = 2 is read from 18 and written to 17.
                melData[c * B + j] = j < G ? finalFeatures[static_cast<std::size_t>((P + j) * D + c)] / C::featScale
                                           : floorLog;
            }
        }
    }
    const auto vocoder = store_->vocoder(B);
    const std::string vocoderStage = "Vocoder" + std::to_string(B);
    const auto voiced = predictLuxTts(vocoderStage, *vocoder, {{"mel", mel}});
    const auto audio = voiced.multiArrayValue("audio");
    if (!audio) throw LuxTtsError::inferenceFailed(vocoderStage, "no audio output");
    const std::int64_t available = audio->shape().empty() ? audio->count() : audio->shape().back();
    // Drops the audio that belongs to the filler frames, and never asks for more than the model
    // returned.
    const std::int64_t N = std::min(available, (G - 1) * C::hop48k);
    LuxTtsSynthesisResult result;
    result.samples.resize(static_cast<std::size_t>(N));
    readOutput(*audio, result.samples.data(), 1, N, vocoderStage);
    const float outGain = quiet ? rms / C::targetRms : 1.0F;
    // Clamped before the gain, so the output for a quiet prompt stays within plus or minus
    // outGain, which is below 1.
    for (float& sample : result.samples) sample = std::clamp(sample, -1.0F, 1.0F) * outGain;

    synthesizerLogger().info("LuxTTS synth: prompt " + std::to_string(P) + " frames, generated " + std::to_string(G) +
                             " frames (bucket " + std::to_string(B) + "), " + std::to_string(N) + " samples @48kHz");
    result.sampleRate = C::outputSampleRate;
    // The counts satisfy promptFrames + generatedFrames = featuresLength; the bucket's filler
    // frames are not included.
    result.promptFrames = P;
    result.generatedFrames = G;
    result.featuresLength = F;
    return result;
}

}  // namespace ombrisonic
