#pragma once
// The small PocketTTS engine for one model: initialize once (find or fetch
// the pack, then load it), then speak text as a frame stream, samples, WAV
// bytes or a WAV file, or open a session and feed it text. The loaded pack
// and the voice snapshots (a voice is conditioned once per loaded pack) sit
// behind one mutex that is never held while frames are read; every session
// has its own engine and model state. Thread-safe.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallEngine.h"
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallSession.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ombrisonic {

class PocketTtsSmallManager {
public:
    // defaultVoice absent: the model's own ("alba", or "default" for tresko31m).
    explicit PocketTtsSmallManager(PocketTtsSmallModel model, std::optional<std::string> defaultVoice = std::nullopt,
                                   platform::ml::ComputeUnits computeUnits = platform::ml::ComputeUnits::all,
                                   PocketTtsSmallMimiPrecision mimiPrecision = PocketTtsSmallMimiPrecision::fp32);

    PocketTtsSmallModel model() const noexcept { return model_; }
    platform::ml::ComputeUnits computeUnits() const noexcept { return computeUnits_; }
    PocketTtsSmallMimiPrecision mimiPrecision() const noexcept { return mimiPrecision_; }
    std::string defaultVoice() const;
    void setDefaultVoice(std::string voice);  // not checked
    bool isInitialized() const;
    std::optional<PocketTtsSmallArch> arch() const;

    // The pack below directory (a base folder; the synthesis cache when
    // absent) + "Models/pocket-tts", fetched when incomplete, then loaded.
    void initialize(const std::optional<std::filesystem::path>& directory = std::nullopt,
                    const ProgressHandler& progressHandler = {});
    // Replaces the loaded pack and empties the voice cache; a failure keeps
    // what was loaded. Sessions made earlier keep their own engine.
    void load(const std::filesystem::path& packFolder);

    // Throws PocketTTSError::modelNotFound("PocketTTS small model not
    // initialized") before a pack is loaded.
    std::vector<std::string> availableVoices() const;
    // A started session for the voice (the default voice when absent); the
    // temperature defaults to the pack's, the seed to a random one.
    std::unique_ptr<PocketTtsSmallSession> makeSession(const std::optional<std::string>& voice = std::nullopt,
                                                       std::optional<float> temperature = std::nullopt,
                                                       std::optional<std::uint64_t> seed = std::nullopt);
    // A session already given the whole text and finished: read its frames.
    std::unique_ptr<PocketTtsSmallSession> synthesizeStreaming(const std::string& text,
                                                               const std::optional<std::string>& voice = std::nullopt,
                                                               std::optional<float> temperature = std::nullopt,
                                                               std::optional<std::uint64_t> seed = std::nullopt);
    // Mono float samples at 24 kHz, de-essed when asked.
    std::vector<float> synthesizeSamples(const std::string& text, const std::optional<std::string>& voice = std::nullopt,
                                         std::optional<float> temperature = std::nullopt,
                                         std::optional<std::uint64_t> seed = std::nullopt, bool deEss = false);
    // The samples as a peak-normalised 16-bit mono WAV image.
    std::vector<std::uint8_t> synthesize(const std::string& text, const std::optional<std::string>& voice = std::nullopt,
                                         std::optional<float> temperature = std::nullopt,
                                         std::optional<std::uint64_t> seed = std::nullopt, bool deEss = false);
    // Always de-essed; the file is replaced only after synthesis succeeded.
    void synthesizeToFile(const std::string& text, const std::filesystem::path& output,
                          const std::optional<std::string>& voice = std::nullopt,
                          std::optional<float> temperature = std::nullopt,
                          std::optional<std::uint64_t> seed = std::nullopt);

private:
    struct Loaded {
        std::shared_ptr<const PocketTtsSmallConstants> constants;
        PocketTtsSmallModels models;
        std::filesystem::path packDirectory;
        std::uint64_t generation = 0;
    };
    using Snapshot = std::shared_ptr<const PocketTtsStateEngine::Fp16Snapshot>;

    std::shared_ptr<const Loaded> requireLoaded() const;
    Snapshot voiceSnapshot(const Loaded& loaded, PocketTtsSmallEngine& engine, const std::string& voice);

    const PocketTtsSmallModel model_;
    const platform::ml::ComputeUnits computeUnits_;
    const PocketTtsSmallMimiPrecision mimiPrecision_;
    mutable std::mutex mutex_;
    std::string defaultVoice_;
    std::shared_ptr<const Loaded> loaded_;
    std::uint64_t loads_ = 0;
    std::map<std::string, Snapshot> voiceCache_;  // of the loaded pack
};

}  // namespace ombrisonic
