// One chunk of the multilingual engine: energy gate, encoder (or the outputs the
// previous chunk prefetched), the next chunk's prefetch started beside the
// decoding, the decode, its commit and the prefetch's collection.

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/multilingual/NemotronMultilingualPrefetch.h"
#include "ombrisonic/asr/multilingual/NemotronMultilingualRescue.h"
#include "ombrisonic/asr/multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "ombrisonic/asr/nemotron/NemotronChunkArrays.h"
#include "ombrisonic/asr/nemotron/NemotronMelExtractor.h"
#include "ombrisonic/asr/nemotron/NemotronVocabularyBias.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/concurrency/ThreadPool.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelState.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <future>

namespace ombrisonic {

namespace ml = platform::ml;
using Manager = StreamingNemotronMultilingualAsrManager;
using ArrayPtr = std::shared_ptr<ml::MultiArray>;

namespace {

// The steady clock never runs backwards, so subtracting an earlier reading from a later one cannot
// wrap the unsigned result.
std::uint64_t chunkNow() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Builds the one-element int32 array of shape {1} in which runEncoder hands over scalar inputs
// such as mel_length and prompt_id.
ArrayPtr chunkInt32(std::int32_t value) {
    auto array = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
    array->data<std::int32_t>()[0] = value;
    return array;
}

// Read at the start of every chunk's decoding: off only for 0, false and no.
bool chunkSpeculativeAllowed() {
    // An unset variable leaves speculation on. The value is lowercased before the comparison, so
    // "FALSE" and "No" switch it off, while a word outside the three, such as "off", leaves it on.
    const auto value = environmentValue("OMBRISONIC_ENABLE_SMART_SPECULATIVE");
    if (!value) return true;
    std::string lowered = *value;
    // tolower is undefined for negative values other than EOF, hence the unsigned char parameter
    // for bytes above 127.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered != "0" && lowered != "false" && lowered != "no";
}

// The prefetch task of one chunk: on every way out, a task still running is
// asked to stop and waited for, so it never outlives the chunk.
class ChunkPrefetchTask {
public:
    // The request is moved into the lambda, so the task owns it and does not depend on the
    // caller's temporary. The stop token shares its state with stop_, which is how the destructor
    // reaches a task already queued or running.
    ChunkPrefetchTask(platform::ThreadPool& pool, NemotronMultilingualPrefetchRequest request) {
        future_ = pool.submit([request = std::move(request), stop = stop_.get_token()] {
            return nemotronMultilingualPrefetch(request, stop);
        });
    }
    // After collect() the future is no longer valid, so there is nothing left to stop. Otherwise,
    // for example when decoding throws, the wait lasts until the task has returned, since a stop
    // request is only a signal.
    ~ChunkPrefetchTask() {
        if (!future_.valid()) return;
        stop_.request_stop();
        future_.wait();
    }
    ChunkPrefetchTask(const ChunkPrefetchTask&) = delete;
    ChunkPrefetchTask& operator=(const ChunkPrefetchTask&) = delete;

    // Blocks until the task is done and rethrows whatever it threw. It can be called once, because
    // get() gives up the future's shared state.
    std::optional<NemotronMultilingualPrefetched> collect() { return future_.get(); }

private:
    std::stop_source stop_;
    std::future<std::optional<NemotronMultilingualPrefetched>> future_;
};

}  // namespace

void Manager::processChunk(std::span<const float> samples, const std::optional<std::vector<float>>& nextSamples) {
    // Checked before any counter moves, so a call on an unprepared manager leaves the statistics
    // as they were.
    if (!melExtractor_ || !encoder_ || !stream_.caches.channel || !stream_.caches.time || !stream_.caches.len ||
        !stream_.decoder.h || !stream_.decoder.c || !tokenizer_) {
        throw ASRError::notInitialized();
    }
    {
        std::lock_guard lock(stateMutex_);
        ++statistics_.chunkCount;
    }
    // A skipped chunk runs neither encoder nor decoder, yet its time has passed, so the frame base
    // still moves on. The division drops any remainder: samples worth two and a half windows add
    // 2. Such a chunk counts in chunkCount and vadSkipCount but not in processedChunks.
    if (gate_.shouldSkip(samples)) {
        std::lock_guard lock(stateMutex_);
        ++statistics_.vadSkipCount;
        stream_.absoluteFrameBase += static_cast<std::int64_t>(samples.size()) / nemotronRescueWindowSamples;
        return;
    }

    const std::uint64_t t0 = chunkNow();
    ArrayPtr encoded;
    ArrayPtr projection;
    // Taking the arrays empties both slots, so the following chunk runs its own encoder unless
    // commitPrefetched fills them again below.
    if (stream_.prefetchedEncoded) {
        // The caches and the mel cache were advanced when the prefetch was collected.
        encoded = std::move(stream_.prefetchedEncoded);
        projection = std::move(stream_.prefetchedEncoderProj);
        stream_.prefetchedEncoded.reset();
        stream_.prefetchedEncoderProj.reset();
        std::lock_guard lock(stateMutex_);
        statistics_.prepNanos += chunkNow() - t0;
    } else {
        runEncoder(samples, encoded, projection);
    }

    // Read once under the lock. The prefetch keeps this id even if currentPromptId_ changes while
    // it runs.
    std::int32_t promptId = 0;
    {
        std::lock_guard lock(stateMutex_);
        promptId = currentPromptId_;
    }
    // Has to start after the encoder step above: the caches and mel cache put in the request must
    // already include this chunk, because the next one continues from them. decodeChunk touches
    // neither, so both can run side by side. Being a local, the task is also stopped and waited
    // for if decoding throws.
    ChunkPrefetchTask prefetch(*prefetchPool_,
                               NemotronMultilingualPrefetchRequest{
                                   .nextSamples = nextSamples,
                                   .statefulEncoder = stream_.encoderState != nullptr,
                                   .cacheChannel = stream_.caches.channel,
                                   .cacheTime = stream_.caches.time,
                                   .cacheLen = stream_.caches.len,
                                   .melExtractor = prefetchMelExtractor_,
                                   .melCache = stream_.melCache,
                                   .promptId = promptId,
                                   .totalMelFrames = config_.totalMelFrames,
                                   .melFeatures = config_.melFeatures,
                                   .preEncodeCache = config_.preEncodeCache,
                                   .encoder = encoder_,
                                   .vadRmsThreshold = gate_.threshold,
                               });

    const std::uint64_t d0 = chunkNow();
    const std::int64_t frames = encoded->shape()[2];
    bool emitted = false;
    decodeChunk(encoded, projection, emitted);
    {
        std::lock_guard lock(stateMutex_);
        statistics_.decNanos += chunkNow() - d0;
    }
    // Published before the prefetch is collected, so new text does not wait for the next chunk's
    // encoder pass.
    if (emitted) publishPartialTranscript(false);

    // An empty result changes nothing, and the next chunk then goes through runEncoder from the
    // present caches.
    if (auto prefetched = prefetch.collect()) commitPrefetched(std::move(*prefetched));
    std::lock_guard lock(stateMutex_);
    // Moved only after decoding, because decodeChunk records tokens against the base of the
    // chunk's first frame. With a base of 40 and 7 frames, a token at t = 3 is recorded with base
    // 40, and the next chunk starts at 47.
    stream_.absoluteFrameBase += frames;
    ++statistics_.processedChunks;
}

void Manager::runEncoder(std::span<const float> samples, ArrayPtr& encoded, ArrayPtr& projection) {
    const std::uint64_t t0 = chunkNow();
    const ArrayPtr mel = melExtractor_->extract(samples);
    const std::uint64_t e0 = chunkNow();
    std::int32_t promptId = 0;
    {
        std::lock_guard lock(stateMutex_);
        statistics_.prepNanos += e0 - t0;
        promptId = currentPromptId_;
    }
    // These four inputs serve every encoder form; the channel and time caches are added further
    // down only when no model state holds them. mel_length is always the configured total,
    // whatever length this chunk's mel has.
    ml::FeatureDictionary features{
        {"mel", nemotronMelInputWithCache(stream_.melCache.get(), *mel, config_.totalMelFrames, config_.melFeatures,
                                          config_.preEncodeCache)},
        {"mel_length", chunkInt32(static_cast<std::int32_t>(config_.totalMelFrames))},
        {"cache_len", stream_.caches.len},
        {"prompt_id", chunkInt32(promptId)}};
    // A copy, so the output backings set below last for this prediction only and do not stick to
    // encoderOptions_.
    ml::PredictionOptions options = encoderOptions_.value_or(ml::PredictionOptions{});
    // Null when the encoder is held in another form, which then takes the plain prediction without
    // options or backings.
    const auto* single = std::get_if<NemotronMultilingualEncoder::Single>(&encoder_->form());
    ml::DictionaryFeatureProvider output;
    if (stream_.encoderState && single) {
        // The channel and time caches live in the model state, double-buffered there.
        output = (*single)->prediction(ml::DictionaryFeatureProvider(std::move(features)), *stream_.encoderState, options);
        if (auto len = output.multiArrayValue("cache_len_out")) stream_.caches.len = std::move(len);
    } else {
        features.emplace("cache_channel", stream_.caches.channel);
        features.emplace("cache_time", stream_.caches.time);
        // Pairs each output name with a member pointer, so the same entry addresses the matching
        // array in both the live and the spare set.
        const std::pair<const char*, ArrayPtr Caches::*> slots[] = {
            {"cache_channel_out", &Caches::channel}, {"cache_time_out", &Caches::time}, {"cache_len_out", &Caches::len}};
        if (single) {
            // The cache outputs land in the spare set, which then becomes the live one.
            const auto& declared = (*single)->modelDescription().outputDescriptionsByName;
            for (const auto& [name, slot] : slots) {
                const ArrayPtr& spare = stream_.spare.*slot;
                const auto found = declared.find(name);
                // A spare array is offered only if it matches the declared shape and type exactly;
                // otherwise the model supplies its own array. The live arrays cannot be offered,
                // as they are the inputs of this same prediction.
                if (spare && found != declared.end() && found->second.shape == spare->shape() &&
                    found->second.dataType == spare->dataType()) {
                    options.outputBackings[name] = spare;
                }
            }
            output = (*single)->prediction(ml::DictionaryFeatureProvider(std::move(features)), options);
        } else {
            output = encoder_->prediction(ml::DictionaryFeatureProvider(std::move(features)));
        }
        for (const auto& [name, slot] : slots) {
            ArrayPtr produced = output.multiArrayValue(name);
            if (!produced) continue;
            // Pointer equality tells whether the model wrote into the spare. With A live and B
            // spare, B is filled and the swap makes B live and A the next spare. Any other array
            // simply replaces the live one, and a missing output leaves its slot unchanged.
            if (produced == stream_.spare.*slot) {
                std::swap(stream_.caches.*slot, stream_.spare.*slot);
            } else {
                stream_.caches.*slot = std::move(produced);
            }
        }
    }
    encoded = output.multiArrayValue("encoded");
    if (!encoded || encoded->shape().size() != 3) throw ASRError::processingFailed("Encoder failed to produce output");
    // May be null; decodeChunk then decodes frame by frame.
    projection = output.multiArrayValue("encoder_proj");
    {
        std::lock_guard lock(stateMutex_);
        statistics_.encNanos += chunkNow() - e0;
    }
    // Replaced only now, since the input built above needed the tail of the previous chunk.
    stream_.melCache = nemotronMelCacheTail(*mel, config_.melFeatures, config_.preEncodeCache);
}

void Manager::decodeChunk(const ArrayPtr& encoded, const ArrayPtr& projection, bool& emitted) {
    NemotronVocabularyBias* bias = vocabularyBias_.get();
    const NemotronMultilingualFrameDecode frame{
        .models = steps_,
        .blankIdx = config_.blankIdx,
        .bias = bias,
        .onToken =
            [&](std::int64_t token, std::int64_t t) {
                emitted = true;
                // Locked per token rather than around the whole decode, so other users of
                // stateMutex_ can get in between tokens.
                std::lock_guard lock(stateMutex_);
                emission_.record(token, t, stream_.absoluteFrameBase, *tokenizer_, bias);
            },
        .onBiasFlip = [this](std::int64_t from, std::int64_t to, float fromLogit,
                             float toLogit) { logBiasFlip(from, to, fromLogit, toLogit); },
    };
    // Decoding works on this local state, which is assigned back only once the decoder has
    // returned without throwing.
    NemotronMultilingualDecoderState state = stream_.decoder;
    // Speculation needs the batched joint, the decoder model and the encoder projection together
    // with the environment switch. If one is absent, the frame-by-frame path does the work with
    // the same callbacks.
    if (chunkSpeculativeAllowed() && jointNoEncProjBatched_ && steps_.decoder && projection) {
        NemotronSpeculativeWindowCounts counts;
        const NemotronMultilingualSpeculativeDecode speculative{
            .frame = frame,
            .batchedJoint = jointNoEncProjBatched_,
            .batchedOptions = jointNoEncProjBatchedOptions_,
            .batchWidth = jointNoEncProjBatchedK_,
            .windowBuffer = encProjBatchReusable_,
            .counts = counts,
        };
        // Windows scored before a failure stay counted.
        struct CountsCommit {
            Manager& manager;
            NemotronSpeculativeWindowCounts& counts;
            // Runs on return and on a throw alike. counts is declared before commitCounts, so it
            // is still alive when read here.
            ~CountsCommit() {
                std::lock_guard lock(manager.stateMutex_);
                manager.statistics_.specWindowsTotal += counts.total;
                manager.statistics_.specWindowsAllBlank += counts.allBlank;
                manager.statistics_.specWindowsHitNonBlank += counts.hitNonBlank;
            }
        } commitCounts{*this, counts};
        nemotronMultilingualDecodeSpeculative(speculative, *encoded, *projection, state);
    } else {
        nemotronMultilingualDecodeFrames(frame, *encoded, projection, state);
    }
    stream_.decoder = std::move(state);
}

// Encoder outputs, caches and mel tail come from one pass over the next chunk and are replaced
// together; outputs without their caches would make a later chunk continue from the wrong point.
// The frame base stays untouched here, because these frames are decoded by the next processChunk
// call.
void Manager::commitPrefetched(NemotronMultilingualPrefetched prefetched) {
    stream_.prefetchedEncoded = std::move(prefetched.encoded);
    stream_.prefetchedEncoderProj = std::move(prefetched.encoderProj);
    stream_.caches.channel = std::move(prefetched.cacheChannel);
    stream_.caches.time = std::move(prefetched.cacheTime);
    stream_.caches.len = std::move(prefetched.cacheLen);
    stream_.melCache = std::move(prefetched.melCache);
}

}  // namespace ombrisonic
