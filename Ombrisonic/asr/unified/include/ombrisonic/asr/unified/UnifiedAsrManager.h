#pragma once
// Offline recognition over the unified models: a whole recording cut into 15 s
// windows with 2 s overlap, one encoder run and a freshly reset greedy decoder per
// window, the token streams joined at the seams. As a streaming engine it buffers
// everything appended and transcribes the buffer on finish.
//
// An actor: every call is safe from any thread. The lock is held for one window and
// released between windows, so a cleanup() makes the next window fail with
// ASRError(notInitialized). Callbacks run after the lock is released.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ombrisonic/asr/ASRResult.h"
#include "ombrisonic/asr/TokenTiming.h"
#include "ombrisonic/asr/streaming/StreamingAsrManager.h"
#include "ombrisonic/asr/unified/UnifiedBatchLayout.h"
#include "ombrisonic/asr/unified/UnifiedConfig.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/vocabulary/VocabularyBoostingSession.h"
#include "platform/ml/ML.h"

namespace ombrisonic {

class AppLogger;
class AudioConverter;
class Tokenizer;
class UnifiedMelExtractor;
class UnifiedRnntDecoder;

class UnifiedAsrManager final : public StreamingAsrManager {
public:
    // Token id, global encoder frame, probability, duration (always 0).
    struct Token {
        std::int64_t tokenId;
        std::int64_t frame;
        float probability;
        std::int64_t duration;
        bool operator==(const Token&) const = default;
    };

    struct TranscriptionWithTimings {
        std::string text;
        std::vector<TokenTiming> tokenTimings;
    };

    // Without a configuration the encoder runs on CPU and Neural Engine with low-precision accumulation.
    UnifiedAsrManager(std::optional<platform::ml::ModelConfiguration> configuration, UnifiedConfig config,
                      UnifiedEncoderPrecision encoderPrecision);
    ~UnifiedAsrManager() override;

    // Family display name + " (offline 15s batch)".
    std::string displayName() const override;
    const UnifiedConfig& config() const noexcept { return config_; }
    UnifiedEncoderPrecision encoderPrecision() const noexcept { return encoderPrecision_; }
    const UnifiedBatchLayout& layout() const noexcept { return layout_; }
    platform::ml::ModelConfiguration mlConfiguration() const;
    void setMlConfiguration(platform::ml::ModelConfiguration configuration);

    void loadModels() override;
    // The family's repository under `baseFolder` (default: the models folder), variant
    // "offline" or "offline-fp16", downloaded when files are missing, loaded with recovery.
    void loadModels(const std::optional<std::filesystem::path>& baseFolder,
                    const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt,
                    const ProgressHandler& progressHandler = {});
    // The models of an existing folder; no download. A failure leaves the models stored before it.
    void loadModelsFrom(const std::filesystem::path& modelFolder);

    // Replaces the session every later transcription rescores with; a failure keeps the old one.
    void configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                     const std::optional<VocabularyRescorer::Config>& config = std::nullopt,
                                     VocabularyBoostingSession::Thresholds thresholds =
                                         VocabularyBoostingSession::Thresholds::defaultThresholds());

    // 16 kHz mono float samples, any length. Throw ASRError(notInitialized) before loading.
    std::string transcribe(std::span<const float> samples);
    ASRResult transcribeDetailed(std::span<const float> samples);
    TranscriptionWithTimings transcribeWithTimings(std::span<const float> samples);
    std::string transcribe(const platform::audio::AudioPCMBuffer& buffer);

    // The merged tokens of every window, sorted by frame, after the final word pass.
    std::vector<Token> transcribeLongAudio(std::span<const float> samples);
    // The tokens of samples [start, end), decoded from a fresh decoder state.
    std::vector<Token> runEncoder(std::span<const float> samples, std::int64_t start, std::int64_t end);

    static std::vector<TokenTiming> makeTokenTimings(const std::vector<Token>& tokens,
                                                     const std::map<std::int64_t, std::string>& idToToken,
                                                     std::optional<double> audioDuration, double frameDuration);
    static ASRResult makeRescoredResult(const VocabularyRescorer::RescoreOutput& output, const ASRResult& base);

    void appendAudio(const platform::audio::AudioPCMBuffer& buffer) override;
    void appendSamples(std::span<const float> samples);
    using StreamingAsrManager::processBufferedAudio;
    void processBufferedAudio(std::stop_token stop) override;
    using StreamingAsrManager::finish;
    // Transcribes the whole buffer; on success empties it and reports the text once.
    std::string finish(std::stop_token stop) override;
    void reset() override;
    void cleanup() noexcept override;
    void setPartialTranscriptCallback(StreamingTranscriptCallback callback) override;
    std::string getPartialTranscript() const override;

    // Time spent inside the loaded models' runs since they loaded.
    std::chrono::nanoseconds modelRunTime() const;

private:
    std::string plainText(const std::vector<Token>& tokens) const;
    std::optional<VocabularyRescorer::RescoreOutput> applyVocabularyRescoring(const std::string& text,
                                                                              const std::vector<Token>& tokens,
                                                                              std::span<const float> samples);
    std::shared_ptr<const Tokenizer> loadedTokenizer() const;
    std::vector<TokenTiming> timingsFor(const std::vector<Token>& tokens, const Tokenizer& tokenizer,
                                        std::int64_t sampleCount) const;
    platform::ml::ModelConfiguration encoderConfiguration() const;
    std::vector<Token> runEncoderLocked(std::span<const float> samples, std::int64_t start, std::int64_t end);

    std::unique_ptr<AppLogger> logger_;
    const UnifiedConfig config_;
    const UnifiedEncoderPrecision encoderPrecision_;
    const UnifiedBatchLayout layout_;
    mutable std::mutex mutex_;
    std::shared_ptr<platform::ml::Model> encoder_;
    std::shared_ptr<platform::ml::Model> decoder_;
    std::shared_ptr<platform::ml::Model> jointDecision_;
    std::unique_ptr<UnifiedRnntDecoder> rnntDecoder_;
    std::shared_ptr<const Tokenizer> tokenizer_;
    std::unique_ptr<UnifiedMelExtractor> melExtractor_;
    std::shared_ptr<platform::ml::MultiArray> promptIdArray_;
    std::unique_ptr<AudioConverter> audioConverter_;
    std::vector<float> bufferedSamples_;
    std::string lastTranscript_;
    StreamingTranscriptCallback partialCallback_;
    std::shared_ptr<const VocabularyBoostingSession> vocabularyBoosting_;
    platform::ml::ModelConfiguration mlConfiguration_;
    std::vector<float> windowBuffer_;  // one 15 s window, reused
};

}  // namespace ombrisonic
