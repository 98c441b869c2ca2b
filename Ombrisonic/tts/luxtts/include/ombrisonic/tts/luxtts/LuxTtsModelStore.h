#pragma once
// The LuxTTS model set of one variant: downloaded into the cache when a file
// is missing, the text encoder, decoder and tokenizer loaded once, each
// vocoder on first request. Thread-safe: fields are read and written under a
// lock that is never held across a download or a model load, so a second
// loadIfNeeded during a download makes its own check and the later load wins.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/tts/luxtts/LuxTtsTokenizer.h"
#include "platform/ml/ComputeUnits.h"
#include "platform/ml/Model.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace ombrisonic {

namespace LuxTtsResourceDownloader {
// The repository folder (base + "luxtts"); base is `directory` or the
// synthesis cache + "Models" (created). Downloads the variant's required
// files when any is missing; a download failure is LuxTtsError::downloadFailed,
// a stop passes through as the cancellation it is.
std::filesystem::path ensureModels(const std::optional<std::filesystem::path>& directory, const std::string& variant,
                                   const ProgressHandler& progressHandler = {}, std::stop_token stop = {});
}  // namespace LuxTtsResourceDownloader

class LuxTtsModelStore {
public:
    LuxTtsModelStore(std::optional<std::filesystem::path> directory, std::string variant,
                     std::optional<platform::ml::ComputeUnits> computeUnitsOverride = std::nullopt);

    // Returns at once when the text encoder is loaded. Errors: the download's,
    // modelFileNotFound, corruptedModel, the tokenizer's.
    void loadIfNeeded(const ProgressHandler& progressHandler = {}, std::stop_token stop = {});

    // LuxTtsError::notInitialized when not loaded.
    std::shared_ptr<platform::ml::Model> textEncoder() const;
    std::shared_ptr<platform::ml::Model> fmDecoder() const;
    std::shared_ptr<const LuxTtsTokenizer> tokenizer() const;
    // Bucket 282 loads Vocoder282, any other value Vocoder555; cached under the
    // value asked for. notInitialized before any loadIfNeeded.
    std::shared_ptr<platform::ml::Model> vocoder(std::int64_t bucket);
    // Drops models and tokenizer; the repository folder stays known.
    void unload();

    const std::string& variant() const { return variant_; }
    // The units the encoder and decoder load with (the vocoders use the override or CPU and GPU).
    platform::ml::ComputeUnits modelComputeUnits() const;

    // repoDirectory / relative: modelFileNotFound when nothing is there,
    // corruptedModel when the runtime refuses it.
    static std::shared_ptr<platform::ml::Model> loadModel(const std::filesystem::path& repoDirectory,
                                                          const std::string& relativePath,
                                                          const platform::ml::ModelConfiguration& configuration);

private:
    const std::optional<std::filesystem::path> directory_;
    const std::string variant_;
    const std::optional<platform::ml::ComputeUnits> computeUnitsOverride_;

    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> repoDirectory_;
    std::shared_ptr<platform::ml::Model> textEncoder_;
    std::shared_ptr<platform::ml::Model> fmDecoder_;
    std::map<std::int64_t, std::shared_ptr<platform::ml::Model>> vocoders_;
    std::shared_ptr<const LuxTtsTokenizer> tokenizer_;
};

}  // namespace ombrisonic
