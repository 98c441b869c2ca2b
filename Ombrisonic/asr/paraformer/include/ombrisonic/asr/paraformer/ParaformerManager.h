#pragma once
// The Paraformer engine: preprocessor, encoder, CIF weights, integrate-and-fire and one decoder
// call per recording of at most 512 feature frames. Calls are serialised; no state between them.

#include "ombrisonic/asr/paraformer/ParaformerModels.h"
#include "ombrisonic/asr/paraformer/ParaformerTimestamps.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace ombrisonic {

class ParaformerManager {
public:
    explicit ParaformerManager(ParaformerModels models);

    // Downloads what is missing and loads, as ParaformerModels::downloadAndLoad.
    static std::unique_ptr<ParaformerManager> load(
        ParaformerPrecision precision, const ProgressHandler& progressHandler = {},
        const std::optional<std::filesystem::path>& modelsDirectory = std::nullopt);

    // 16 kHz mono samples. Throws ASRError(processingFailed) for missing or short model outputs.
    std::string transcribe(std::span<const float> samples);
    std::string transcribe(const std::filesystem::path& audioFile);
    std::vector<TimestampedSegment> transcribeWithTimestamps(std::span<const float> samples);
    std::vector<TimestampedSegment> transcribeWithTimestamps(const std::filesystem::path& audioFile);

    const ParaformerModels& models() const noexcept { return models_; }

private:
    struct Recognition;
    Recognition recognize(std::span<const float> samples) const;

    std::mutex mutex_;
    const ParaformerModels models_;
};

}  // namespace ombrisonic
