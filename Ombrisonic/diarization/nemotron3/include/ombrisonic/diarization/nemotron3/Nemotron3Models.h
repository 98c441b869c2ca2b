#pragma once
// The loaded Nemotron 3 model with its silence embedding, optional split-graph
// projection, and the inputs and output buffers every chunk reuses.

#include "ombrisonic/diarization/nemotron3/Nemotron3Config.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/ANEMemoryOptimizer.h"

#include "platform/ml/ML.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

// Copies share the model, arrays, buffers and options: one call at a time.
class Nemotron3Models {
public:
    struct Output {
        std::vector<float> predictions;         // S per encoder frame
        std::vector<float> highResPredictions;  // S per 10 ms frame
        std::vector<float> chunkEmbeddings;     // D per encoder frame, chunkEncFrames rows
        std::int64_t chunkLength = 0;           // valid encoder frames
        double inputPrepSeconds = 0.0;
        double predictSeconds = 0.0;
        double readbackSeconds = 0.0;
    };

    Nemotron3Models(const Nemotron3Config& config, std::shared_ptr<const platform::ml::Model> model,
                    std::vector<float> silenceEmbedding, std::optional<std::vector<float>> preEncodeProjection,
                    double compilationDuration);

    Output run(std::span<const float> chunk, std::int64_t chunkLength, const Nemotron3StreamingState& state,
               const Nemotron3Config& config) const;
    Output runSplit(std::span<const float> chunk, std::int64_t chunkLength, const Nemotron3StreamingState& state,
                    const Nemotron3Config& config) const;

    // directory holds modelFileName (or its .mlpackage) and the asset files.
    static Nemotron3Models load(const Nemotron3Config& config, const std::filesystem::path& directory,
                                platform::ml::ComputeUnits computeUnits);
    static Nemotron3Models loadModel(const Nemotron3Config& config, const std::filesystem::path& modelLocation,
                                     const std::filesystem::path& assetFolder,
                                     platform::ml::ComputeUnits computeUnits);

    // Keeps the package cache in step with the expected weights release and fetches
    // what is missing; cacheDirectory absent: Application Support "Ombrisonic/Models".
    static Nemotron3Models loadFromHuggingFace(const Nemotron3Config& config,
                                               const std::optional<std::filesystem::path>& cacheDirectory,
                                               platform::ml::ComputeUnits computeUnits,
                                               const ProgressHandler& progressHandler = {});
    // Deletes the repository folder when its marker names another weights release.
    static void checkWeightsVersion(const std::filesystem::path& repositoryFolder);

    // All elements in row-major logical order as floats.
    static std::vector<float> readFloats(const platform::ml::MultiArray& array);

    const std::shared_ptr<const platform::ml::Model>& model() const { return model_; }
    const std::vector<float>& silenceEmbedding() const { return *silenceEmbedding_; }
    double compilationDuration() const { return compilationDuration_; }
    const std::shared_ptr<platform::ml::MultiArray>& predsBacking() const { return predsBacking_; }
    bool usesOutputBackings() const { return !options_->outputBackings.empty(); }
    const std::shared_ptr<platform::ml::MultiArray>& attnBiasArray() const { return attnBiasArray_; }
    const std::shared_ptr<platform::ml::MultiArray>& outputMaskArray() const { return outputMaskArray_; }
    const std::shared_ptr<platform::ml::MultiArray>& packedArray() const { return packedArray_; }

private:
    platform::ml::DictionaryFeatureProvider predict(const platform::ml::FeatureProvider& input) const;
    std::shared_ptr<platform::ml::MultiArray> makeOutputBacking(const std::string& name,
                                                                std::vector<std::int64_t> shape) const;
    std::shared_ptr<platform::ml::MultiArray> outputOrBacking(const platform::ml::DictionaryFeatureProvider& output,
                                                              const std::string& name,
                                                              const std::shared_ptr<platform::ml::MultiArray>& backing) const;

    std::shared_ptr<const platform::ml::Model> model_;
    std::shared_ptr<const std::vector<float>> silenceEmbedding_;
    std::shared_ptr<const std::vector<float>> preEncodeProjection_;
    double compilationDuration_ = 0.0;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    std::shared_ptr<platform::ml::MultiArray> chunkArray_;
    std::shared_ptr<platform::ml::MultiArray> chunkLengthArray_;
    std::shared_ptr<platform::ml::MultiArray> spkcacheArray_;
    std::shared_ptr<platform::ml::MultiArray> spkcacheLengthArray_;
    std::shared_ptr<platform::ml::MultiArray> fifoArray_;
    std::shared_ptr<platform::ml::MultiArray> fifoLengthArray_;
    std::shared_ptr<platform::ml::MultiArray> packedArray_;
    std::shared_ptr<platform::ml::MultiArray> attnBiasArray_;
    std::shared_ptr<platform::ml::MultiArray> outputMaskArray_;
    std::shared_ptr<platform::ml::MultiArray> predsBacking_;
    std::shared_ptr<platform::ml::MultiArray> hiresBacking_;
    std::shared_ptr<platform::ml::MultiArray> embsBacking_;
    std::shared_ptr<platform::ml::PredictionOptions> options_;
};

}  // namespace ombrisonic
