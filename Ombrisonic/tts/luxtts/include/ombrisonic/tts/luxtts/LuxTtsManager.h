#pragma once
// The public face of LuxTTS: downloads and loads the models, encodes phonemes
// and hands every request to the span worker, which plans spans, re-draws
// passes with spurious pauses and joins the audio at 48 kHz. Thread-safe: the
// fields sit behind a mutex that no pass holds, so a cleanup during a
// synthesis makes that synthesis's next pass fail with notInitialized.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/luxtts/LuxTtsG2p.h"
#include "ombrisonic/tts/luxtts/LuxTtsModelStore.h"
#include "ombrisonic/tts/luxtts/LuxTtsSynthesizer.h"
#include "platform/ml/ComputeUnits.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace ombrisonic {

class LuxTtsManager {
public:
    // g2pResources: the folder of the lexicon files (the installed one by default).
    explicit LuxTtsManager(std::optional<std::filesystem::path> directory = std::nullopt, std::string variant = "gpu",
                           std::optional<platform::ml::ComputeUnits> computeUnitsOverride = std::nullopt,
                           std::filesystem::path g2pResources = LuxTtsG2pResources::folder());

    // True while a synthesizer is present (between initialize and cleanup).
    bool isAvailable() const;

    // Returns at once when ready; otherwise loads a new store (downloading
    // when files are missing). Errors are the store's; the manager stays unready.
    void initialize(const ProgressHandler& progressHandler = {}, std::stop_token stop = {});

    // English text and the prompt's transcript through the normalizer, the
    // converter and the tokenizer, then the span worker; the pause marks of the
    // text as given allow pauses. notInitialized before initialize; the
    // converter's loading errors pass on.
    LuxTtsSynthesisResult synthesize(const std::string& text, const std::filesystem::path& promptAudio,
                                     const std::string& promptText, float speed = 1.0F, std::uint64_t seed = 42,
                                     std::int64_t maxRedraws = 3, std::stop_token stop = {});

    // The converter, loaded on first need and kept for the manager's life
    // (also before initialize); a loading error leaves it unloaded.
    LuxTtsG2p englishG2p();

    // Phoneme strings encoded by the tokenizer, then the span worker.
    // extraPauseAllowance n > 0 allows n more pauses spread evenly over the text.
    LuxTtsSynthesisResult synthesizePhonemes(const std::string& phonemes, const std::filesystem::path& promptAudio,
                                             const std::string& promptPhonemes, float speed = 1.0F,
                                             std::uint64_t seed = 42, std::int64_t maxRedraws = 3,
                                             std::int64_t extraPauseAllowance = 0, std::stop_token stop = {});

    // Token ids as they are, then the span worker.
    LuxTtsSynthesisResult synthesizeTokens(const std::vector<std::int64_t>& tokenIds,
                                           const std::filesystem::path& promptAudio,
                                           const std::vector<std::int64_t>& promptTokenIds, float speed = 1.0F,
                                           std::uint64_t seed = 42, std::int64_t maxRedraws = 3,
                                           std::int64_t extraPauseAllowance = 0, std::stop_token stop = {});

    // Unloads the store's models and forgets store and synthesizer.
    void cleanup();

    static std::unique_ptr<LuxTtsManager> downloadAndCreate(
        std::optional<std::filesystem::path> cacheDirectory = std::nullopt, std::string variant = "gpu",
        std::optional<platform::ml::ComputeUnits> computeUnitsOverride = std::nullopt);

    // n > 0: the positions (i + 0.5) / n; else none.
    static std::vector<double> evenPausePositions(std::int64_t extraPauseAllowance);

private:
    LuxTtsSynthesisResult synthesizeContinuation(const std::vector<std::int64_t>& textTokens,
                                                 const std::filesystem::path& promptAudio,
                                                 const std::vector<std::int64_t>& promptTokens, std::uint64_t seed,
                                                 std::int64_t maxRedraws, float speed,
                                                 const std::vector<double>& pausePositions, std::stop_token stop);

    AppLogger logger_{"LuxTtsManager"};
    const std::optional<std::filesystem::path> directory_;
    const std::string variant_;
    const std::optional<platform::ml::ComputeUnits> computeUnitsOverride_;
    const std::filesystem::path g2pResources_;

    mutable std::mutex mutex_;
    std::shared_ptr<LuxTtsModelStore> store_;
    std::shared_ptr<LuxTtsSynthesizer> synthesizer_;
    std::optional<LuxTtsG2p> g2p_;
};

}  // namespace ombrisonic
