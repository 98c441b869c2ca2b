#pragma once
// The Canary encoder-decoder engine: 16 kHz mono float audio to text, by
// transcription in one of 25 languages or translation to or from English.
// One model set and one fixed decoder prompt per manager. Calls are
// serialised: one manager may be used from several threads, they queue.

#include "ombrisonic/asr/canary/CanaryConfig.h"
#include "ombrisonic/asr/canary/CanaryModels.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ombrisonic {

class VadManager;

class CanaryManager {
public:
    CanaryManager(CanaryModels models, std::vector<std::int32_t> prompt);
    // Throws ASRError(processingFailed) for a pair without English.
    CanaryManager(CanaryModels models, CanaryLanguage source, CanaryLanguage target, bool pnc);

    // Downloads what is missing and loads; the default prompt (English, punctuated).
    static std::unique_ptr<CanaryManager> load(
        CanaryPrecision precision, const ProgressHandler& progressHandler = {},
        const std::optional<std::filesystem::path>& modelsDirectory = std::nullopt);
    // The same with a language choice, checked after loading (the models are
    // then released and the error thrown).
    static std::unique_ptr<CanaryManager> load(
        CanaryPrecision precision, CanaryLanguage source, CanaryLanguage target, bool pnc,
        const ProgressHandler& progressHandler = {},
        const std::optional<std::filesystem::path>& modelsDirectory = std::nullopt);

    const CanaryModels& models() const { return models_; }
    const std::vector<std::int32_t>& prompt() const { return prompt_; }

    // The file read and converted to 16 kHz mono; converter errors pass through.
    std::string transcribe(const std::filesystem::path& audioFile);
    // Longer than one 15 s window: overlapping windows joined at their seams.
    std::string transcribe(std::span<const float> audio);
    // Only the given speech stretches (start and end in seconds), packed into
    // groups of at most 15 s; the texts joined with one blank.
    std::string transcribe(std::span<const float> audio, std::span<const std::pair<double, double>> speechSegments);
    std::string transcribe(std::span<const float> audio, std::span<const VadSegment> speechSegments);
    // Speech found by `vad` first (CanaryConfig::vadSegmentation makes a suitable
    // segmentation), so cuts fall between speech segments. The detector runs
    // before this manager's lock is taken.
    std::string transcribe(std::span<const float> audio, VadManager& vad, const VadSegmentationConfig& segmentation);
    std::string transcribe(const std::filesystem::path& audioFile, VadManager& vad,
                           const VadSegmentationConfig& segmentation);

    // Token ids of overlapping windows merged (one window up to 240,000 samples).
    std::vector<std::int32_t> transcribeChunked(std::span<const float> audio);
    // Token ids of one window; samples past 240,000 are ignored with a warning.
    std::vector<std::int32_t> transcribeWindow(std::span<const float> window);
    // The decoder's sequence length L (128 when the model does not state one).
    int decoderLength() const;

private:
    std::vector<std::int32_t> transcribeChunkedLocked(std::span<const float> audio);
    std::vector<std::int32_t> transcribeWindowLocked(std::span<const float> window);
    std::string textOf(std::span<const std::int32_t> tokens) const;

    CanaryModels models_;
    std::vector<std::int32_t> prompt_;
    std::mutex mutex_;
};

}  // namespace ombrisonic
