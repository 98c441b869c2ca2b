#pragma once
// Live recognition with end-of-utterance detection: fixed overlapping chunks
// through the mel front end, a cache-aware streaming encoder and the greedy
// RNNT decoder; an end of utterance is confirmed once the model's
// end-of-utterance token has been followed by enough audio without tokens.
//
// An actor: every call is safe from any thread. The engine's lock is held
// for one chunk and released between chunks; one drain runs at a time and
// later drains and finish() wait for it; reset() and cleanup() wait for a
// chunk in flight. Callbacks run after the lock is released.

#include "ombrisonic/asr/streaming/EouReplayTail.h"
#include "ombrisonic/asr/streaming/StreamingAsrManager.h"
#include "ombrisonic/asr/streaming/StreamingChunkSize.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "platform/ml/ModelConfiguration.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::ml {
class Model;
class MultiArray;
}  // namespace platform::ml

namespace ombrisonic {

class AppLogger;
class AudioConverter;
class AudioMelSpectrogram;
class RnntDecoder;
class Tokenizer;

class StreamingEouAsrManager final : public StreamingAsrManager,
                                     public StreamingAsrTokenTimestampProvider,
                                     public StreamingAsrRawTokenProvider,
                                     public StreamingAsrEouProvider {
public:
    StreamingEouAsrManager(platform::ml::ModelConfiguration configuration, StreamingChunkSize chunkSize,
                           std::int64_t eouDebounceMs, bool debugFeatures);
    ~StreamingEouAsrManager() override;

    // "Parakeet EOU 120M (" + durationMs + "ms)".
    std::string displayName() const override;
    StreamingChunkSize chunkSize() const noexcept { return chunkSize_; }
    bool debugFeatures() const noexcept { return debugFeatures_; }
    bool eouDetected() const;
    platform::ml::ModelConfiguration configuration() const;
    std::int64_t eouDebounceMs() const;
    // Applies from the next decoded chunk.
    void setEouDebounceMs(std::int64_t value);

    // The chunk size's repository under `baseFolder` (by default the models
    // folder + "parakeet-eou-streaming"), downloaded when files are missing,
    // then loaded with recovery. A given configuration replaces the stored one.
    void loadModels(const std::optional<std::filesystem::path>& baseFolder,
                    const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt,
                    const ProgressHandler& progressHandler = {});
    void loadModels() override;
    // The models of an existing folder; no download. "OMBRI_EOU_FUSED" = "1"
    // picks the fused decoder when the folder has it.
    void loadModelsFrom(const std::filesystem::path& modelFolder);
    // The default base folder, models folder + "parakeet-eou-streaming".
    static std::filesystem::path defaultBaseFolder();

    void appendAudio(const platform::audio::AudioPCMBuffer& buffer) override;
    // Appends 16 kHz mono float samples as they are.
    void appendSamples(std::span<const float> samples);
    // seconds × 16,000 zeros; a negative, non-finite or overflowing duration appends nothing.
    void injectSilence(double seconds);
    // Appends, drains and returns the empty string: results arrive through
    // the callbacks and accessors.
    std::string process(const platform::audio::AudioPCMBuffer& buffer, std::stop_token stop = {});
    using StreamingAsrManager::processBufferedAudio;
    void processBufferedAudio(std::stop_token stop) override;
    // Decodes at most one last chunk (zero-padded) and discards audio beyond
    // it: drain first. Returns the transcript and empties the token arrays.
    using StreamingAsrManager::finish;
    std::string finish(std::stop_token stop) override;
    // Fresh caches and decoder state, the audio since the end of utterance
    // was first seen back at the front of the buffer, then a drain. While a
    // chunk or a drain runs the request is left to the running drain.
    void rearm(bool keepTranscript, std::stop_token stop = {});

    void reset() override;
    void cleanup() noexcept override;

    void setEouCallback(StreamingTranscriptCallback callback);
    void setPartialCallback(StreamingTranscriptCallback callback);
    void setPartialTranscriptCallback(StreamingTranscriptCallback callback) override;

    std::string getPartialTranscript() const override;
    std::vector<std::int64_t> getTokenTimestampsMs() const override;
    std::vector<std::string> getRawTokenStrings() const override;
    std::vector<std::int64_t> getEouTimestampsMs() const override;
    // Samples converted and not yet consumed.
    std::int64_t bufferedSampleCount() const;

    // {"mel_features": [...], "count": n}, pretty-printed, replacing the file.
    void saveDebugFeatures(const std::filesystem::path& file) const;

    // What one engine holds besides its models: buffers, caches, replay tail.
    std::int64_t heldBytes() const;
    // Time spent inside the loaded models' runs since they loaded, so a
    // benchmark can tell the engine's own cost from theirs.
    std::chrono::nanoseconds modelRunTime() const;

private:
    struct CacheSet {
        std::shared_ptr<platform::ml::MultiArray> preCache;
        std::shared_ptr<platform::ml::MultiArray> channel;
        std::shared_ptr<platform::ml::MultiArray> time;
        std::shared_ptr<platform::ml::MultiArray> len;
    };
    // Callbacks a chunk asks for, run once the lock is released.
    struct Notifications {
        StreamingTranscriptCallback partial;
        std::string partialText;
        StreamingTranscriptCallback eou;
        std::string eouText;
        void deliver() const;
    };

    using Lock = std::unique_lock<std::mutex>;

    void drainBufferedAudio(std::stop_token stop);
    Notifications processChunk(std::span<const float> samples);
    void runEncoder(std::span<const float> samples, std::shared_ptr<platform::ml::MultiArray>& encoded);
    void debounce(std::size_t newTokens, bool eouReached, std::int64_t samplesProcessed, Notifications& out);
    void applyRearm(bool keepTranscript);
    void resetCaches();
    void resetLocked();
    void waitForRunningDrain(Lock& lock);
    void finishDrain();
    std::string transcriptLocked() const;
    void compactAudio();

    std::unique_ptr<AppLogger> logger_;
    const StreamingChunkSize chunkSize_;
    const bool debugFeatures_;

    mutable std::mutex mutex_;
    std::condition_variable drainEnded_;
    std::int64_t processedChunks_ = 0;
    std::shared_ptr<platform::ml::Model> streamingEncoder_;
    std::shared_ptr<platform::ml::Model> decoder_;
    std::shared_ptr<platform::ml::Model> joint_;
    std::shared_ptr<platform::ml::Model> fused_;
    std::unique_ptr<RnntDecoder> rnntDecoder_;
    std::unique_ptr<AudioConverter> audioConverter_;
    std::shared_ptr<const Tokenizer> tokenizer_;
    std::unique_ptr<AudioMelSpectrogram> melProcessor_;
    std::vector<float> audioBuffer_;
    // Samples at the front of audioBuffer_ already consumed. They go in bulk, so
    // that a long backlog is not moved once per chunk.
    std::size_t audioConsumed_ = 0;
    std::vector<std::int64_t> accumulatedTokenIds_;
    std::vector<std::int64_t> accumulatedTokenTimestampsMs_;
    std::vector<std::string> accumulatedRawTokenStrings_;
    std::vector<std::int64_t> accumulatedEouTimestampsMs_;
    bool eouDetected_ = false;
    StreamingTranscriptCallback eouCallback_;
    StreamingTranscriptCallback partialCallback_;
    std::int64_t eouDebounceMs_;
    std::optional<std::int64_t> eouFirstDetectedAt_;
    std::int64_t totalSamplesProcessed_ = 0;
    EouReplayTail replayTail_;
    bool chunkInFlight_ = false;
    std::optional<bool> pendingRearmKeepsTranscript_;
    bool isDraining_ = false;
    platform::ml::ModelConfiguration configuration_;
    std::vector<float> debugFeatureBuffer_;
    // The live caches feed the encoder; the spare set receives its new_*
    // outputs in place and the two swap, per cache, when an output arrives.
    std::optional<CacheSet> caches_;
    CacheSet spareCaches_;
};

}  // namespace ombrisonic
