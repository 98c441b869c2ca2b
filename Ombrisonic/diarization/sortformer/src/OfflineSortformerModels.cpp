/*
 * Loads an offline Sortformer model, from a local path or through the model hub, and runs it on
 * one fixed-size mel window per call. The config sets the window length, from which the
 * constructor allocates the two input arrays that runOffline refills on each call. Both load
 * functions end in that constructor and record how long they took. The arrays are shared state of
 * the object, so its runOffline calls have to follow one another, not overlap.
 */
#include "ombrisonic/diarization/sortformer/OfflineSortformerModels.h"

#include "ombrisonic/diarization/sortformer/SortformerConfig.h"
#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/Repo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>

namespace ombrisonic {

namespace {
namespace ml = platform::ml;

const AppLogger& offlineSortformerModelsLog() {
    static const AppLogger logger("OfflineSortformerModels");
    return logger;
}

double offlineSortformerSecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string offlineSortformerSeconds(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}
}  // namespace

OfflineSortformerConfig OfflineSortformerConfig::offlineV2_1() {
    static const OfflineSortformerConfig preset(ModelPrecision::fp16, 100);
    return preset;
}

// An output frame spans subsamplingFactor mel frames of melStride samples; dividing by the sample
// rate gives seconds. Casting first avoids an integer division: strides of 160 and 8 at 16000 Hz
// give 0.08, not 0.
float OfflineSortformerConfig::frameDurationSeconds() const {
    return static_cast<float>(melStride) * static_cast<float>(subsamplingFactor) / static_cast<float>(sampleRate);
}

std::int64_t OfflineSortformerConfig::windowMelFrames() const {
    std::int64_t product = 0;
    // Signed overflow is undefined in C++, so a checked multiply turns it into a configuration
    // error before the product can size an array.
    if (__builtin_mul_overflow(windowOutputFrames, subsamplingFactor, &product)) {
        throw SortformerError::configurationError("window of " + std::to_string(windowOutputFrames) + " × " +
                                                  std::to_string(subsamplingFactor) + " mel frames overflows");
    }
    return product;
}

std::string OfflineSortformerConfig::modelPath() const { return ModelNames::Sortformer::offlineBundle(precision); }

OfflineSortformerModels::OfflineSortformerModels(OfflineSortformerConfig sizing,
                                                 std::shared_ptr<const ml::Model> model, double duration)
    : mainModel(std::move(model)),
      compilationDuration(duration),
      config(sizing),
      memoryOptimizer(std::make_shared<ANEMemoryOptimizer>()) {
    // The shape is batch, mel bins, frames, so bins are the outer axis, unlike the time-major data
    // given to runOffline. An overflowing window size throws here, out of the constructor.
    melArray = memoryOptimizer->createAlignedArray({1, config.melFeatures, config.windowMelFrames()},
                                                   ml::DataType::float32);
    melLengthArray = memoryOptimizer->createAlignedArray({1}, ml::DataType::int32);
}

OfflineSortformerModels OfflineSortformerModels::load(const OfflineSortformerConfig& config,
                                                      const std::filesystem::path& modelPath,
                                                      ml::ComputeUnits computeUnits) {
    const auto start = std::chrono::steady_clock::now();
    // Packages and compiled folders name the same runnable file here: nothing to compile.
    ml::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    std::shared_ptr<const ml::Model> model = ml::Model::load(modelPath, configuration);
    const double duration = offlineSortformerSecondsSince(start);
    offlineSortformerModelsLog().info(
        "Loaded offline Sortformer model in " + offlineSortformerSeconds(duration) + "s (computeUnits=" +
        std::to_string(static_cast<std::int32_t>(model->configuration().computeUnits)) + ")");
    return {config, std::move(model), duration};
}

OfflineSortformerModels OfflineSortformerModels::loadFromHuggingFace(
    const OfflineSortformerConfig& config, const std::optional<std::filesystem::path>& cacheDirectory,
    ml::ComputeUnits computeUnits, const ProgressHandler& progressHandler) {
    // The clock starts before the hub call, so the stored duration includes any download as well
    // as the load.
    const auto start = std::chrono::steady_clock::now();
    const auto directory = cacheDirectory ? *cacheDirectory : applicationSupportDirectory() / "Ombrisonic" / "Models";
    const std::string modelName = config.modelPath();
    offlineSortformerModelsLog().info("Downloading offline Sortformer model: " + modelName + "...");
    auto models = ModelHub::loadModels(Repo::sortformer, {modelName}, directory, computeUnits, modelName,
                                       DownloadConfig::defaultConfig(), progressHandler);
    const auto found = models.find(modelName);
    // A missing entry and a null pointer both count as a failed load, so the model handed to the
    // constructor below is not null.
    if (found == models.end() || !found->second) {
        throw SortformerError::modelLoadFailed("Failed to load offline Sortformer model from HuggingFace");
    }
    const double duration = offlineSortformerSecondsSince(start);
    offlineSortformerModelsLog().info("Offline Sortformer model loaded from HuggingFace in " +
                                      offlineSortformerSeconds(duration) + "s");
    return {config, found->second, duration};
}

std::vector<float> OfflineSortformerModels::runOffline(std::span<const float> melTimeMajor,
                                                       std::int64_t validMelFrames) const {
    const std::int64_t window = config.windowMelFrames();
    const std::int64_t bins = config.melFeatures;
    // This has to precede the size check: a negative count would make n * bins negative, which a
    // span of any size satisfies.
    if (validMelFrames < 0) {
        throw SortformerError::invalidState("negative mel frame count " + std::to_string(validMelFrames));
    }
    // Frames past the window are ignored. With a window of 800, 1000 valid frames give n = 800,
    // while 300 give n = 300 and leave frames 300 to 799 to be zeroed.
    const std::int64_t n = std::min(window, validMelFrames);
    if (static_cast<std::int64_t>(melTimeMajor.size()) < n * bins) {
        throw SortformerError::invalidState("mel window holds " + std::to_string(melTimeMajor.size()) +
                                            " values, " + std::to_string(n * bins) + " needed");
    }
    // Time-major in, feature-major out: a transpose straight into the input storage.
    float* mel = melArray->data<float>();
    // Offsets use the array's own strides, so the copy stays correct if rows are padded for
    // alignment. With strides of 832 per bin and 1 per frame, bin 3 of frame 2 lands at 3 * 832 +
    // 2 = 2498.
    const auto& strides = melArray->strides();
    const std::int64_t binStride = strides[1];
    const std::int64_t frameStride = strides[2];
    for (std::int64_t t = 0; t < n; ++t) {
        const float* row = melTimeMajor.data() + t * bins;
        for (std::int64_t f = 0; f < bins; ++f) mel[f * binStride + t * frameStride] = row[f];
    }
    // The array is reused between calls, so a short window must clear its tail, or frames of the
    // previous call would still be there.
    if (validMelFrames < window) {
        for (std::int64_t f = 0; f < bins; ++f) {
            for (std::int64_t t = n; t < window; ++t) mel[f * binStride + t * frameStride] = 0.0F;
        }
    }
    melLengthArray->data<std::int32_t>()[0] = static_cast<std::int32_t>(n);

    const ml::DictionaryFeatureProvider input(ml::FeatureDictionary{{"mel", melArray}, {"mel_length", melLengthArray}});
    const auto output = mainModel->prediction(input);
    const auto preds = output.multiArrayValue("speaker_preds");
    // The type is checked along with presence because the contiguous path below reads the storage
    // as raw floats.
    if (!preds || preds->dataType() != ml::DataType::float32) {
        throw SortformerError::inferenceFailed("Missing speaker_preds");
    }
    std::vector<float> values(static_cast<std::size_t>(preds->count()));
    // A contiguous result is copied in one block; otherwise values are fetched by logical index,
    // so that gaps in the storage do not end up among them.
    if (preds->isContiguous()) {
        const float* data = preds->data<float>();
        std::copy(data, data + preds->count(), values.begin());
    } else {
        for (std::int64_t i = 0; i < preds->count(); ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(preds->value(i));
    }
    return values;
}

}  // namespace ombrisonic
