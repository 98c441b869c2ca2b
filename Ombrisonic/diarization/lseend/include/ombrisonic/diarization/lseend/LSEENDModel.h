#pragma once
// An LS-EEND model run one chunk at a time: the input owns the chunk's arrays and
// the recurrent state, and every "_new" output lands back in the state it came from.

#include "ombrisonic/diarization/lseend/LSEENDMetadata.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/ModelNamesDiarization.h"

#include "platform/ml/ML.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

// One per front end, reused for every chunk; filled and predicted by one owner at a time.
class LSEENDInput : public platform::ml::FeatureProvider {
public:
    explicit LSEENDInput(const LSEENDMetadata& metadata, std::optional<LSEENDState> state = std::nullopt);

    std::set<std::string> featureNames() const override;
    std::optional<platform::ml::FeatureValue> featureValue(const std::string& name) const override;

    // Throws invalidInputSize for a buffer of another count (the mask is copied first).
    // Without a warm-up count, the zeros of the mask are counted.
    void loadInputs(std::span<const float> melFeatures, std::span<const float> decoderMask,
                    std::optional<std::int64_t> warmupFrames = std::nullopt);
    void resetState() { state_.reset(); }

    const LSEENDState& state() const { return state_; }
    // Rebinds the outputs to the new arrays.
    void setState(LSEENDState state);
    std::int64_t warmupFrames() const { return warmupFrames_; }
    void setWarmupFrames(std::int64_t frames) { warmupFrames_ = frames; }
    const platform::ml::PredictionOptions& predictionOptions() const { return options_; }
    const std::shared_ptr<platform::ml::MultiArray>& outputProbs() const { return outputProbs_; }
    const std::shared_ptr<platform::ml::MultiArray>& melFeatures() const { return melFeatures_; }

private:
    void bindOutputBackings();

    LSEENDState state_;
    std::shared_ptr<platform::ml::MultiArray> melFeatures_;
    std::shared_ptr<platform::ml::MultiArray> decoderMask_;
    std::shared_ptr<platform::ml::MultiArray> outputProbs_;
    platform::ml::PredictionOptions options_;
    std::int64_t warmupFrames_ = 0;
};

// Immutable after construction; predictions on one model never overlap.
class LSEENDModel {
public:
    // A runnable model; its "config" metadata must decode. Throws initializationFailed.
    LSEENDModel(const std::filesystem::path& modelPath, platform::ml::ComputeUnits computeUnits);

    static std::unique_ptr<LSEENDModel> loadFromHuggingFace(
        ModelNames::LSEEND::Variant variant = ModelNames::LSEEND::defaultVariant,
        ModelNames::LSEEND::StepSize stepSize = ModelNames::LSEEND::defaultStep,
        const std::optional<std::filesystem::path>& cacheDirectory = std::nullopt,
        platform::ml::ComputeUnits computeUnits = platform::ml::ComputeUnits::all,
        const ProgressHandler& progressHandler = {});

    const LSEENDMetadata& metadata() const { return metadata_; }
    // (chunkSize - warmupFrames) × maxSpeakers probabilities, frame-major.
    std::vector<float> predict(LSEENDInput& input) const;

private:
    std::shared_ptr<const platform::ml::Model> model_;
    LSEENDMetadata metadata_;
    mutable std::mutex lock_;
};

}  // namespace ombrisonic
