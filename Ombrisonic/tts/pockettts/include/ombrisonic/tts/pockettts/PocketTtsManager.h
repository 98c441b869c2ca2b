#pragma once
// The PocketTTS engine for one language pack: initialize once (download and
// load through the model store), then synthesize complete audio, detailed
// results, frame streams or files. Thread-safe: the flag and the default
// voice sit behind a mutex that is never held while synthesizing.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/pockettts/PocketTtsModelStore.h"
#include "ombrisonic/tts/pockettts/PocketTtsSession.h"
#include "ombrisonic/tts/pockettts/PocketTtsSynthesis.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ombrisonic {

class PocketTtsManager {
public:
    PocketTtsManager(std::string defaultVoice, PocketTtsLanguage language,
                     std::optional<std::filesystem::path> directory, PocketTtsPrecision precision,
                     PocketTtsModelPlacement placement, PocketTtsComputeUnits computeUnits = {},
                     PocketTtsModelStore::PackLocator locator = {});

    PocketTtsLanguage language() const noexcept { return language_; }
    bool isAvailable() const;

    // Loads the models; a failure leaves the state as it was.
    void initialize();
    // Marks the manager uninitialised; the store keeps what it loaded.
    void cleanup();
    void setDefaultVoice(std::string voice);

    // WAV bytes. voice: the default voice when absent.
    std::vector<std::uint8_t> synthesize(const std::string& text, const std::optional<std::string>& voice,
                                         std::optional<float> temperature, bool deEss, std::int64_t maxTokensPerChunk);
    std::vector<std::uint8_t> synthesize(const std::string& text, const PocketTtsVoiceData& voiceData,
                                         std::optional<float> temperature, bool deEss, std::int64_t maxTokensPerChunk);
    PocketTtsSynthesizer::SynthesisResult synthesizeDetailed(const std::string& text,
                                                             const std::optional<std::string>& voice,
                                                             std::optional<float> temperature, bool deEss,
                                                             std::int64_t maxTokensPerChunk);
    std::unique_ptr<PocketTtsSynthesizer::FrameStream> synthesizeStreaming(const std::string& text,
                                                                           const std::optional<std::string>& voice,
                                                                           std::optional<float> temperature,
                                                                           std::int64_t maxTokensPerChunk);
    std::unique_ptr<PocketTtsSynthesizer::FrameStream> synthesizeStreaming(const std::string& text,
                                                                           const PocketTtsVoiceData& voiceData,
                                                                           std::optional<float> temperature,
                                                                           std::int64_t maxTokensPerChunk);
    // A started session for the voice (the default voice when absent).
    std::unique_ptr<PocketTtsSession> makeSession(const std::optional<std::string>& voice,
                                                  std::optional<float> temperature, std::optional<std::uint64_t> seed);
    std::unique_ptr<PocketTtsSession> makeSession(const PocketTtsVoiceData& voiceData,
                                                  std::optional<float> temperature, std::optional<std::uint64_t> seed);
    // Writes the WAV atomically; an existing file is replaced only after
    // synthesis succeeded.
    void synthesizeToFile(const std::string& text, const std::filesystem::path& output,
                          const std::optional<std::string>& voice, std::optional<float> temperature, bool deEss,
                          std::int64_t maxTokensPerChunk);

    // Cloning needs only the Mimi encoder, loaded on demand; no initialisation.
    bool isVoiceCloningAvailable() const;
    PocketTtsVoiceData cloneVoice(const std::filesystem::path& recording);
    PocketTtsVoiceData cloneVoice(std::span<const float> samples);
    // Nothing is saved when cloning fails.
    PocketTtsVoiceData cloneVoiceToFile(const std::filesystem::path& recording, const std::filesystem::path& destination);
    static void saveClonedVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& destination);
    static PocketTtsVoiceData loadClonedVoice(const std::filesystem::path& source);

    PocketTtsModelStore& modelStore() noexcept { return store_; }

private:
    // The resolved temperature, after the initialisation check.
    float prepare(std::optional<float> temperature) const;
    std::string voiceName(const std::optional<std::string>& voice) const;

    const AppLogger logger_{"PocketTtsManager"};
    const PocketTtsLanguage language_;
    PocketTtsModelStore store_;
    mutable std::mutex mutex_;
    std::string defaultVoice_;
    bool isInitialized_ = false;
};

}  // namespace ombrisonic
