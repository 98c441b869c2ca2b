// One chunk of the English Nemotron engine: mel with the previous chunk's tail,
// the cache-aware encoder, then a greedy transducer decode over its frames.

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/nemotron/NemotronChunkArrays.h"
#include "ombrisonic/asr/nemotron/NemotronMelExtractor.h"
#include "ombrisonic/asr/nemotron/StreamingNemotronAsrManager.h"
#include "ombrisonic/asr/streaming/Tokenizer.h"
#include "platform/ml/Model.h"

#include <limits>

namespace ombrisonic {

namespace ml = platform::ml;
using ArrayPtr = std::shared_ptr<ml::MultiArray>;

namespace {

ArrayPtr chunkFloatArray(std::vector<std::int64_t> shape) {
    return std::make_shared<ml::MultiArray>(std::move(shape), ml::DataType::float32);
}

// Returns a flat index, and the lowest one on a tie. The contiguous path reads raw floats, so
// callers check for float32 first; the other path goes through value(), which follows the strides.
// Empty logits give 0.
std::int64_t chunkArgmax(const ml::MultiArray& logits) {
    const std::int64_t n = logits.count();
    std::int64_t best = 0;
    if (logits.isContiguous()) {
        const float* values = logits.data<float>();
        for (std::int64_t i = 1; i < n; ++i)
            if (values[i] > values[best]) best = i;
        return best;
    }
    double bestValue = n > 0 ? logits.value(0) : 0.0;
    for (std::int64_t i = 1; i < n; ++i) {
        const double value = logits.value(i);
        if (value > bestValue) {
            bestValue = value;
            best = i;
        }
    }
    return best;
}

bool chunkIsFloatArray(const ArrayPtr& array) { return array && array->dataType() == ml::DataType::float32; }

}  // namespace

// Runs with the mutex held. Results go into the members, while callbacks are only packed into the
// returned notes for the caller to deliver after unlocking.
StreamingNemotronAsrManager::Notifications StreamingNemotronAsrManager::processChunk(std::span<const float> samples) {
    requireModelsLocked();
    if (!caches_ || !caches_->channel || !caches_->time || !caches_->len || !hState_ || !cState_) {
        throw ASRError::notInitialized();
    }
    const NemotronStreamingConfig& config = config_;
    const ArrayPtr mel = melExtractor_->extract(samples);

    auto melLength = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
    // Counts the cached frames as well as the new ones, for example 9 + 112 = 121.
    melLength->data<std::int32_t>()[0] = static_cast<std::int32_t>(config.totalMelFrames);
    const ml::DictionaryFeatureProvider encoderInput({{"mel", nemotronMelInputWithCache(melCache_.get(), *mel, config.totalMelFrames,
                                                                                    config.melFeatures, config.preEncodeCache)},
                                                      {"mel_length", melLength},
                                                      {"cache_channel", caches_->channel},
                                                      {"cache_time", caches_->time},
                                                      {"cache_len", caches_->len}});
    // The cache outputs land in the spare set, which then becomes the live one.
    ml::PredictionOptions options;
    const auto& declared = encoder_->modelDescription().outputDescriptionsByName;
    const std::pair<const char*, ArrayPtr Caches::*> cacheSlots[] = {
        {"cache_channel_out", &Caches::channel}, {"cache_time_out", &Caches::time}, {"cache_len_out", &Caches::len}};
    for (const auto& [name, slot] : cacheSlots) {
        const ArrayPtr& spare = spareCaches_.*slot;
        const auto description = declared.find(name);
        if (!spare || description == declared.end()) continue;
        const ml::FeatureDescription& output = description->second;
        // A spare array is offered only if its shape and type equal what the model declares.
        // Otherwise the model supplies an output array of its own.
        if (output.shape == spare->shape() && output.dataType == spare->dataType()) {
            options.outputBackings[name] = spare;
        }
    }
    const ml::DictionaryFeatureProvider encoderOutput = encoder_->prediction(encoderInput, options);
    for (const auto& [name, slot] : cacheSlots) {
        ArrayPtr produced = encoderOutput.multiArrayValue(name);
        if (!produced) continue;
        // Comparing pointers shows whether the model really used the offered array. If so, the two
        // sets trade places and the old input becomes the next spare; without the swap, the next
        // run would read and write the same array. Any other array simply replaces the live one,
        // and a missing output keeps the old cache.
        if (produced == spareCaches_.*slot) {
            std::swap(caches_.value().*slot, spareCaches_.*slot);
        } else {
            caches_.value().*slot = std::move(produced);
        }
    }
    const ArrayPtr encoded = encoderOutput.multiArrayValue("encoded");
    // The rank is checked because the code below takes features from dimension 1 and frames from
    // dimension 2.
    if (!chunkIsFloatArray(encoded) || encoded->shape().size() != 3) {
        throw ASRError::processingFailed("Encoder failed to produce output");
    }
    // Replaced only after the encoder has run, since its input needed the tail of the previous
    // chunk.
    melCache_ = nemotronMelCacheTail(*mel, config.melFeatures, config.preEncodeCache);
    const std::int64_t frames = encoded->shape()[2];
    const std::int64_t frameBase = absoluteFrameBase_;

    Notifications notes;
    if (encoderOutputCallback_) {
        notes.encoderOutput = encoderOutputCallback_;
        notes.frames = frames;
        notes.frameBase = frameBase;
        for (const auto& name : encoderOutput.featureNames()) {
            // Cache arrays are not handed out: they are reused as encoder output, so their
            // contents would change under the callback.
            if (name == "cache_channel_out" || name == "cache_time_out" || name == "cache_len_out") continue;
            if (auto array = encoderOutput.multiArrayValue(name)) notes.encoderOutputs.emplace(name, std::move(array));
        }
    }

    // The loop works on local copies. The last token and the decoder state reach the members only
    // once all frames are decoded.
    std::int32_t runningToken = lastToken_;
    ArrayPtr runningH = hState_;
    ArrayPtr runningC = cState_;
    std::size_t emitted = 0;
    if (frames > 0) {
        // Step inputs are made once per chunk and refilled at every step.
        auto frame = chunkFloatArray({1, encoded->shape()[1], 1});
        auto token = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 1}, ml::DataType::int32);
        auto tokenLength = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
        tokenLength->data<std::int32_t>()[0] = 1;
        ArrayPtr decoderColumn;
        for (std::int64_t t = 0; t < frames; ++t) {
            nemotronCopyEncoderFrame(*frame, *encoded, t);
            // Several tokens may come from one frame. The limit ends the loop if the model never
            // predicts a blank.
            for (int symbols = 0; symbols < maxSymbolsPerFrame;) {
                token->data<std::int32_t>()[0] = runningToken;
                ArrayPtr logits;
                ArrayPtr hOut;
                ArrayPtr cOut;
                // The fused model does the work of decoder and joint in one call. Both branches
                // leave logits, hOut and cOut filled for the shared code below.
                if (decoderJoint_) {
                    const auto out = decoderJoint_->prediction(ml::DictionaryFeatureProvider(
                        {{"token", token}, {"token_length", tokenLength}, {"h_in", runningH}, {"c_in", runningC},
                         {"encoder", frame}}));
                    logits = out.multiArrayValue("logits");
                    hOut = out.multiArrayValue("h_out");
                    cOut = out.multiArrayValue("c_out");
                    if (!chunkIsFloatArray(logits) || !hOut || !cOut) {
                        throw ASRError::processingFailed("Fused decoder_joint failed");
                    }
                } else {
                    const auto out = decoder_->prediction(ml::DictionaryFeatureProvider(
                        {{"token", token}, {"token_length", tokenLength}, {"h_in", runningH}, {"c_in", runningC}}));
                    const ArrayPtr decoderOut = out.multiArrayValue("decoder_out");
                    hOut = out.multiArrayValue("h_out");
                    cOut = out.multiArrayValue("c_out");
                    if (!chunkIsFloatArray(decoderOut) || decoderOut->shape().size() != 3 || !hOut || !cOut) {
                        throw ASRError::processingFailed("Decoder failed");
                    }
                    // The width is known only after the first decoder run, so the column is made
                    // then and reused while the width stays the same.
                    if (!decoderColumn || decoderColumn->shape()[1] != decoderOut->shape()[1]) {
                        decoderColumn = chunkFloatArray({1, decoderOut->shape()[1], 1});
                    }
                    // Copies the first step of the decoder output into the single-column shape
                    // passed to the joint.
                    nemotronCopyEncoderFrame(*decoderColumn, *decoderOut, 0);
                    const auto jointOut =
                        joint_->prediction(ml::DictionaryFeatureProvider({{"encoder", frame}, {"decoder", decoderColumn}}));
                    logits = jointOut.multiArrayValue("logits");
                    if (!chunkIsFloatArray(logits)) throw ASRError::processingFailed("Joint failed");
                }
                const std::int64_t k = chunkArgmax(*logits);
                // On a blank, hOut and cOut are dropped, so the decoder state advances only with
                // emitted tokens. The next frame starts from the same token and state.
                if (k == config.blankIdx) break;
                // The id goes back into an int32 token array, so the range is checked before
                // anything is recorded.
                if (k > std::numeric_limits<std::int32_t>::max()) {
                    throw ASRError::processingFailed("Token id out of range");
                }
                accumulatedTokenIds_.push_back(k);
                TokenTiming timing;
                if (tokenizer_) timing.token = tokenizer_->piece(k).value_or("");
                timing.tokenId = k;
                // Frames are counted from the start of the stream: base 14 and t = 3 give frame
                // 17, which lasts until 18 * frameSeconds. Tokens from the same frame share these
                // times.
                timing.startTime = static_cast<double>(frameBase + t) * frameSeconds;
                timing.endTime = timing.startTime + frameSeconds;
                // A constant, not a value computed from the logits.
                timing.confidence = 1.0f;
                accumulatedTokenTimings_.push_back(std::move(timing));
                ++emitted;
                runningToken = static_cast<std::int32_t>(k);
                // The new state becomes the input of the next step, together with the token just
                // emitted.
                runningH = std::move(hOut);
                runningC = std::move(cOut);
                ++symbols;
            }
        }
    }

    // Silent frames count too, which keeps later timings aligned with the audio. At 14 frames a
    // chunk, the third chunk starts at 28.
    absoluteFrameBase_ += frames;
    lastToken_ = runningToken;
    hState_ = std::move(runningH);
    cState_ = std::move(runningC);
    // A chunk that emitted nothing sends no partial. The text is the whole transcript so far, not
    // just the new tokens.
    if (emitted > 0 && partialCallback_ && tokenizer_) {
        notes.partial = partialCallback_;
        notes.partialText = transcriptLocked();
    }
    ++processedChunks_;
    return notes;
}

}  // namespace ombrisonic
