#pragma once
// Live English recognition with the Nemotron cache-aware streaming models: fixed
// chunks through the mel front end (with the previous chunk's last mel frames in
// front), the streaming encoder and a greedy transducer decode, the caches and the
// prediction network's state carried from chunk to chunk.
//
// An actor: every call is safe from any thread. The engine's lock is held for one
// chunk, so reset() waits for a chunk in flight and never sees its late writes;
// callbacks run after the lock is released.

#include "ombrisonic/asr/TokenTiming.h"
#include "ombrisonic/asr/nemotron/NemotronStreamingConfig.h"
#include "ombrisonic/asr/streaming/NemotronChunkSize.h"
#include "ombrisonic/asr/streaming/StreamingAsrManager.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "platform/ml/ModelConfiguration.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform::ml {
class Model;
class MultiArray;
}  // namespace platform::ml

namespace ombrisonic {

class AppLogger;
class AudioConverter;
class NemotronMelExtractor;
class Tokenizer;

class StreamingNemotronAsrManager final : public StreamingAsrManager, public StreamingAsrTokenTimestampProvider {
public:
    // Encoder outputs other than the caches, the chunk's frame range [0, T) and
    // the stream frame of its first frame. Called outside the lock.
    using EncoderOutputCallback = std::function<void(
        const std::map<std::string, std::shared_ptr<platform::ml::MultiArray>>&, std::pair<std::int64_t, std::int64_t>,
        std::int64_t)>;

    static constexpr double frameSeconds = 0.08;
    static constexpr int maxSymbolsPerFrame = 10;

    explicit StreamingNemotronAsrManager(std::optional<platform::ml::ModelConfiguration> configuration = std::nullopt,
                                         std::optional<NemotronChunkSize> requestedChunkSize = std::nullopt);
    ~StreamingNemotronAsrManager() override;

    // "Nemotron 0.6B (" + config().chunkMs + "ms)".
    std::string displayName() const override;
    NemotronStreamingConfig config() const;
    platform::ml::ModelConfiguration mlConfiguration() const;
    std::optional<NemotronChunkSize> requestedChunkSize() const { return requestedChunkSize_; }

    // The requested chunk size's repository under `modelsDirectory` (default: the
    // models folder), fetched without the encoder, then the newer int8 encoder from
    // its own subfolder (the cached older one kept when that fetch fails offline),
    // then bound. Progress runs 0-0.5 for the repository and 0.5-1 for the encoder
    // when the encoder is fetched.
    void loadModels(const std::optional<std::filesystem::path>& modelsDirectory,
                    const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt,
                    const ProgressHandler& progressHandler = {});
    void loadModels() override;
    // Binds an existing repository folder; no download. Throws
    // ASRError(processingFailed) for a tokenizer.json that is not an id -> piece
    // object or a configuration whose ids do not fit in 32 bits.
    void loadModelsFrom(const std::filesystem::path& repositoryFolder);

    // Fetches "encoder/encoder_int8_v2" when missing. A failure other than a
    // cancellation is forgiven (with a warning) when "encoder/encoder_int8" is cached.
    void ensureEncoderV2(NemotronChunkSize chunkSize, const std::filesystem::path& repositoryFolder,
                         const ProgressHandler& progressHandler);
    void downloadEncoderV2(NemotronChunkSize chunkSize, const std::filesystem::path& repositoryFolder,
                           const ProgressHandler& progressHandler);

    void appendAudio(const platform::audio::AudioPCMBuffer& buffer) override;
    // 16 kHz mono float samples, appended as they are.
    void appendSamples(std::span<const float> samples);
    // Appends and decodes the complete chunks; always returns the empty string.
    std::string process(const platform::audio::AudioPCMBuffer& buffer, std::stop_token stop = {});
    using StreamingAsrManager::processBufferedAudio;
    void processBufferedAudio(std::stop_token stop) override;
    // Decodes at most one last chunk (zero-padded; audio beyond it is dropped) and
    // returns the utterance; its timings move to the last-finish list.
    using StreamingAsrManager::finish;
    std::string finish(std::stop_token stop) override;
    std::pair<std::string, std::vector<TokenTiming>> finishWithTokenTimings(std::stop_token stop = {});

    void reset() override;
    void cleanup() noexcept override;
    // Zero caches (cache length 1), no mel cache, zero decoder state, blank as last token.
    void resetCaches();

    void setPartialCallback(StreamingTranscriptCallback callback);
    void setPartialTranscriptCallback(StreamingTranscriptCallback callback) override;
    void setEncoderOutputCallback(EncoderOutputCallback callback);

    std::string getPartialTranscript() const override;
    std::vector<TokenTiming> getTokenTimings() const;
    std::vector<std::int64_t> getTokenTimestampsMs() const override;
    std::int64_t processedChunks() const;
    std::int64_t absoluteFrameBase() const;
    std::int64_t bufferedSampleCount() const;

    // What one stream holds besides the models: audio, tokens, caches, state.
    std::int64_t heldBytes() const;
    // Time inside the bound models' runs since they loaded.
    std::chrono::nanoseconds modelRunTime() const;

private:
    struct Caches {
        std::shared_ptr<platform::ml::MultiArray> channel;
        std::shared_ptr<platform::ml::MultiArray> time;
        std::shared_ptr<platform::ml::MultiArray> len;
    };
    struct Notifications {
        StreamingTranscriptCallback partial;
        std::string partialText;
        EncoderOutputCallback encoderOutput;
        std::map<std::string, std::shared_ptr<platform::ml::MultiArray>> encoderOutputs;
        std::int64_t frames = 0;
        std::int64_t frameBase = 0;
        void deliver() const;
    };
    class ChunkDecoder;
    friend class ChunkDecoder;

    Notifications processChunk(std::span<const float> samples);
    void requireModelsLocked() const;
    void resetCachesLocked();
    void resetLocked();
    std::string transcriptLocked() const;

    std::unique_ptr<AppLogger> logger_;
    const std::optional<NemotronChunkSize> requestedChunkSize_;
    std::unique_ptr<AudioConverter> audioConverter_;

    mutable std::mutex mutex_;
    NemotronStreamingConfig config_;
    platform::ml::ModelConfiguration mlConfiguration_;
    std::shared_ptr<NemotronMelExtractor> melExtractor_;
    std::shared_ptr<platform::ml::Model> encoder_;
    std::shared_ptr<platform::ml::Model> decoder_;
    std::shared_ptr<platform::ml::Model> joint_;
    std::shared_ptr<platform::ml::Model> decoderJoint_;
    std::shared_ptr<const Tokenizer> tokenizer_;
    std::vector<float> audioBuffer_;
    std::vector<std::int64_t> accumulatedTokenIds_;
    std::vector<TokenTiming> accumulatedTokenTimings_;
    std::vector<TokenTiming> lastFinishTokenTimings_;
    std::int64_t absoluteFrameBase_ = 0;
    std::int64_t processedChunks_ = 0;
    // The live caches feed the encoder; the spare set receives its outputs in
    // place and the two swap, so nothing is copied per chunk.
    std::optional<Caches> caches_;
    Caches spareCaches_;
    std::shared_ptr<platform::ml::MultiArray> melCache_;
    std::shared_ptr<platform::ml::MultiArray> hState_;
    std::shared_ptr<platform::ml::MultiArray> cState_;
    std::int32_t lastToken_ = 1024;
    StreamingTranscriptCallback partialCallback_;
    EncoderOutputCallback encoderOutputCallback_;
};

}  // namespace ombrisonic
