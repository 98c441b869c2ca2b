// One chunk of the end-of-utterance engine: features, encoder with its
// caches, greedy decoding and the end-of-utterance debounce.

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/streaming/RnntDecoder.h"
#include "ombrisonic/asr/streaming/StreamingEouAsrManager.h"
#include "ombrisonic/asr/streaming/Tokenizer.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioMelSpectrogram.h"
#include "platform/ml/Model.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ombrisonic {

namespace ml = platform::ml;

namespace {

// Backs the output with the spare array when the model declares exactly its shape and type.
void eouBackOutput(const ml::Model& model, const std::string& name, const std::shared_ptr<ml::MultiArray>& spare,
                   ml::PredictionOptions& options) {
    // Without a backing the output is left to the model, and eouTakeOutput copes with either
    // outcome.
    if (!spare) return;
    const auto& outputs = model.modelDescription().outputDescriptionsByName;
    const auto it = outputs.find(name);
    if (it == outputs.end()) return;
    if (it->second.shape != spare->shape()) return;
    options.outputBackings.emplace(name, spare);
}

// A cache output replaces the live cache; when it landed in the spare array the two swap.
void eouTakeOutput(const ml::FeatureProvider& output, const std::string& name, std::shared_ptr<ml::MultiArray>& live,
                   std::shared_ptr<ml::MultiArray>& spare) {
    // Comparing pointers tells whether the model really used the backing. If so, the old live
    // array becomes the spare for the next chunk and nothing is allocated; if not, the new array
    // becomes live and the spare stays. A missing output keeps the old cache.
    auto array = output.multiArrayValue(name);
    if (!array) return;
    if (array == spare) {
        std::swap(live, spare);
    } else {
        live = std::move(array);
    }
}

}  // namespace

// Needs the encoder and a full cache set, which processChunk checks first. The live caches are
// replaced only after the prediction returns, so a prediction that throws leaves them pointing at
// the previous chunk's arrays.
void StreamingEouAsrManager::runEncoder(std::span<const float> samples, std::shared_ptr<ml::MultiArray>& encoded) {
    const AudioMelSpectrogram::FlatResult features = melProcessor_->computeFlat(samples, 0.0f);
    const std::int64_t frames = features.numFrames;
    auto audioSignal = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 128, frames}, ml::DataType::float32);
    // The copy is bounded by the smaller of the two sizes, so it can neither read past the
    // features nor write past the tensor.
    std::memcpy(audioSignal->data<float>(), features.mel.data(),
                std::min<std::size_t>(features.mel.size(), static_cast<std::size_t>(audioSignal->count())) * sizeof(float));
    auto audioLength = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
    audioLength->data<std::int32_t>()[0] = static_cast<std::int32_t>(features.melLength);
    if (debugFeatures_) debugFeatureBuffer_.insert(debugFeatureBuffer_.end(), features.mel.begin(), features.mel.end());

    CacheSet& live = *caches_;
    const ml::DictionaryFeatureProvider input({{"audio_signal", audioSignal},
                                               {"audio_length", audioLength},
                                               {"pre_cache", live.preCache},
                                               {"cache_last_channel", live.channel},
                                               {"cache_last_time", live.time},
                                               {"cache_last_channel_len", live.len}});
    ml::PredictionOptions options;
    // The live arrays are inputs of this same prediction, so the outputs go to the spare ones;
    // writing into the live set would overwrite caches the model is still reading.
    eouBackOutput(*streamingEncoder_, "new_pre_cache", spareCaches_.preCache, options);
    eouBackOutput(*streamingEncoder_, "new_cache_last_channel", spareCaches_.channel, options);
    eouBackOutput(*streamingEncoder_, "new_cache_last_time", spareCaches_.time, options);
    eouBackOutput(*streamingEncoder_, "new_cache_last_channel_len", spareCaches_.len, options);
    const ml::DictionaryFeatureProvider output = streamingEncoder_->prediction(input, options);

    eouTakeOutput(output, "new_pre_cache", live.preCache, spareCaches_.preCache);
    eouTakeOutput(output, "new_cache_last_channel", live.channel, spareCaches_.channel);
    eouTakeOutput(output, "new_cache_last_time", live.time, spareCaches_.time);
    eouTakeOutput(output, "new_cache_last_channel_len", live.len, spareCaches_.len);

    encoded = output.multiArrayValue("encoded_output");
    if (!encoded) throw ASRError::processingFailed("Missing encoder output");
}

// Runs one window through encoder, greedy decoder and debounce, with mutex_ held by the caller.
// Callbacks are not called here but returned as notes, to be delivered once the lock is free. When
// the encoder or the decoder throws, no token, timestamp or counter has changed yet.
StreamingEouAsrManager::Notifications StreamingEouAsrManager::processChunk(std::span<const float> samples) {
    if (!streamingEncoder_ || !caches_ || !caches_->preCache || !caches_->channel || !caches_->time ||
        !caches_->len || !rnntDecoder_) {
        throw ASRError::notInitialized();
    }
    // Clears the flag on every way out, exceptions included. A flag left set would make rearm
    // queue its request instead of applying it.
    struct InFlight {
        bool& flag;
        explicit InFlight(bool& f) : flag(f) { flag = true; }
        ~InFlight() { flag = false; }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;
    } inFlight(chunkInFlight_);

    std::shared_ptr<ml::MultiArray> encoded;
    runEncoder(samples, encoded);
    const RnntDecoder::DecodeResult result =
        rnntDecoder_->decodeWithEOU(*encoded, 0, 0, chunkSize_.validOutputLen());

    Notifications notes;
    accumulatedTokenIds_.insert(accumulatedTokenIds_.end(), result.tokenIds.begin(), result.tokenIds.end());
    if (tokenizer_) {
        for (const std::int64_t id : result.tokenIds) {
            auto piece = tokenizer_->piece(id);
            // An id without a piece still adds an entry, such as <id:1030>, so the strings stay in
            // step with the ids added while a tokenizer is loaded.
            accumulatedRawTokenStrings_.push_back(piece ? std::move(*piece) : "<id:" + std::to_string(id) + ">");
        }
    }
    const std::int64_t frameMs = chunkSize_.frameDurationMs();
    for (const std::int64_t frame : result.tokenFrames) {
        // The frame index within the chunk becomes a position in the stream. For ms320, frame 2 of
        // the third chunk gives (2 × 4 + 2) × 80 = 800 ms. This relies on processedChunks_ still
        // counting only earlier chunks, so it is raised at the end.
        accumulatedTokenTimestampsMs_.push_back((processedChunks_ * chunkSize_.validOutputLen() + frame) * frameMs);
    }
    if (partialCallback_ && tokenizer_ && !result.tokenIds.empty()) {
        notes.partial = partialCallback_;
        notes.partialText = transcriptLocked();
    }
    // Counts the shift and not the window, since overlapping samples would otherwise be counted
    // twice. One ms320 chunk adds 5,120 samples, which is 320 ms.
    totalSamplesProcessed_ += chunkSize_.shiftSamples();
    // Comes after the new tokens are stored, because the end-of-utterance text is decoded from the
    // same list.
    debounce(result.tokenIds.size(), result.eouDetected, totalSamplesProcessed_, notes);
    ++processedChunks_;
    return notes;
}

// Confirms an end of utterance once no token has arrived for eouDebounceMs_ since it was first
// reported. For ms160 with a debounce of 1,280 ms, a first report at 12,800 samples is confirmed
// at 33,280, 16 chunks later: 20,480 / 16 = 1,280.
void StreamingEouAsrManager::debounce(std::size_t newTokens, bool eouReached, std::int64_t samplesProcessed,
                                      Notifications& out) {
    if (newTokens > 0) {
        // Any token cancels a pending end of utterance, even one this chunk reached after it.
        eouFirstDetectedAt_.reset();
        return;
    }
    // An utterance already confirmed is not announced again. The first sighting is still noted
    // after later speech, because the drain keeps audio for a rearm only while eouFirstDetectedAt_
    // is set.
    if (eouDetected_) {
        if (!eouFirstDetectedAt_ && eouReached) eouFirstDetectedAt_ = samplesProcessed;
        return;
    }
    // The decoder has to report the end only once; after that, chunks without tokens are enough to
    // keep the wait running.
    if (!eouFirstDetectedAt_ && !eouReached) return;
    const std::int64_t firstSeen = eouFirstDetectedAt_.value_or(samplesProcessed);
    eouFirstDetectedAt_ = firstSeen;
    // × 1,000 / 16,000 is / 16 exactly, without the overflow of the product.
    if ((samplesProcessed - firstSeen) / 16 < eouDebounceMs_) return;
    eouDetected_ = true;
    const std::int64_t timeMs = samplesProcessed / 16;
    logger_->info("EOU confirmed at chunk " + std::to_string(processedChunks_) + " (" + std::to_string(timeMs) + "ms)");
    // Records the time of confirmation, not of the first report: 33,280 samples give 2,080 ms. It
    // is stored even when no callback is set.
    accumulatedEouTimestampsMs_.push_back(timeMs);
    if (eouCallback_ && tokenizer_) {
        out.eou = eouCallback_;
        out.eouText = transcriptLocked();
    }
}

}  // namespace ombrisonic
