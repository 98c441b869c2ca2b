/*
 * Turns a recording into a unit-length speaker embedding by running two ONNX models one after the
 * other. The model half finds or downloads the two files and loads each with its own compute
 * units; the embedder half owns the loaded pair. Samples go through the preprocessor, its features
 * are mean-centred in place, and the same array is fed to the embedding model, whose output is
 * scaled to length 1. That last step is what lets two embeddings be compared with a plain dot
 * product. A missing model file or model output surfaces as an ASRError.
 */
#include "ombrisonic/diarization/CampPlusEmbedder.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/ModelNamesDiarization.h"
#include "ombrisonic/foundation/Repo.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace ombrisonic {

namespace {
namespace ml = platform::ml;

// Built on first use, so it does not depend on the initialisation order of other static objects.
const AppLogger& campPlusLog() {
    static const AppLogger logger("CampPlusModels");
    return logger;
}

std::string campShapeText(const std::vector<std::int64_t>& shape) {
    std::ostringstream text;
    text << '[';
    for (std::size_t i = 0; i < shape.size(); ++i) text << (i ? ", " : "") << shape[i];
    text << ']';
    return text.str();
}

// Used for error text only; whatever the first four cases do not name is reported as int64.
std::string campTypeText(ml::DataType type) {
    switch (type) {
        case ml::DataType::float16: return "float16";
        case ml::DataType::float32: return "float32";
        case ml::DataType::float64: return "float64";
        case ml::DataType::int32: return "int32";
        default: return "int64";
    }
}
}  // namespace

std::filesystem::path CampPlusModels::defaultCacheDirectory() {
    return applicationSupportDirectory() / "Ombrisonic" / "Models";
}

// Both files must be there, so a folder holding just one of them counts as absent. The error_code
// overloads turn a file system error into "not there" instead of an exception.
bool CampPlusModels::modelsExist(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::exists(folder / ModelNames::CampPlus::preprocessorFile, ec) &&
           std::filesystem::exists(folder / ModelNames::CampPlus::modelFile, ec);
}

std::filesystem::path CampPlusModels::download(bool force, const ProgressHandler& progressHandler) {
    const auto cache = defaultCacheDirectory();
    const auto folder = cache / Repo::campPlus.folderName();
    if (force) {
        std::error_code ignored;
        // Removal is best effort: a failure here is ignored and the download is still attempted.
        std::filesystem::remove_all(folder, ignored);
    } else if (modelsExist(folder)) {
        campPlusLog().info("CAM++ models already present at: " + folder.string());
        return folder;
    }
    campPlusLog().info("Downloading CAM++ models from HuggingFace...");
    // The hub is given the parent cache directory, while the returned path is the repository's
    // folder inside it.
    ModelHub::download(Repo::campPlus, cache, std::nullopt, {}, DownloadConfig::defaultConfig(), progressHandler);
    return folder;
}

CampPlusModels CampPlusModels::downloadAndLoad(const ProgressHandler& progressHandler) {
    return load(download(false, progressHandler));
}

std::shared_ptr<ml::Model> CampPlusModels::loadModel(const std::string& name, const std::filesystem::path& folder,
                                                     const ml::ModelConfiguration& configuration) {
    // A compiled bundle and a package both name the one model file here.
    const auto file = folder / (name + ".onnx");
    std::error_code ec;
    // Checked first so that a missing file gives an error with the model's name.
    if (!std::filesystem::exists(file, ec)) throw ASRError::processingFailed("CAM++ model not found: " + name);
    return ml::Model::load(file, configuration);
}

CampPlusModels CampPlusModels::load(const std::filesystem::path& folder) {
    // The preprocessor is restricted to the CPU, while the embedding model may also use the GPU.
    ml::ModelConfiguration cpu;
    cpu.computeUnits = ml::ComputeUnits::cpuOnly;
    ml::ModelConfiguration gpu;
    gpu.computeUnits = ml::ComputeUnits::cpuAndGPU;
    CampPlusModels models{loadModel(ModelNames::CampPlus::preprocessor, folder, cpu),
                          loadModel(ModelNames::CampPlus::model, folder, gpu)};
    campPlusLog().info("Loaded CAM++ speaker-embedding models");
    return models;
}

std::unique_ptr<CampPlusEmbedder> CampPlusEmbedder::load(const ProgressHandler& progressHandler) {
    return std::make_unique<CampPlusEmbedder>(CampPlusModels::downloadAndLoad(progressHandler));
}

// A bare dot product, which equals the cosine only when both inputs have unit length, as the
// results of embed do. With unequal lengths the surplus elements are ignored, and an empty input
// gives 0.
float CampPlusEmbedder::cosine(std::span<const float> a, std::span<const float> b) {
    float sum = 0.0F;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) sum += a[i] * b[i];
    return sum;
}

// Subtracts from each feature column its mean over time, changing the caller's array. A column of
// 1, 2, 6 has mean 3 and becomes -2, -1, 3. Only the first batch entry is touched.
void CampPlusEmbedder::normalizeFeatures(ml::MultiArray& features) {
    const auto& shape = features.shape();
    if (features.dataType() != ml::DataType::float32 || shape.size() != 3) {
        throw ASRError::processingFailed("CAM++ preprocessor features: expected float32 [1, T, 80], got " +
                                         campTypeText(features.dataType()) + " " + campShapeText(shape));
    }
    const auto frames = shape[1];
    const auto width = shape[2];
    // Without frames there is no mean, and the division below would be by zero.
    if (frames < 1) return;
    const auto& strides = features.strides();
    auto* values = features.data<float>();
    for (std::int64_t f = 0; f < width; ++f) {
        double sum = 0.0;
        // Elements are addressed through the strides, so padded rows are handled too; the sum is
        // kept in double to limit rounding over long recordings.
        for (std::int64_t t = 0; t < frames; ++t) sum += values[t * strides[1] + f * strides[2]];
        const auto mean = static_cast<float>(sum / static_cast<double>(frames));
        for (std::int64_t t = 0; t < frames; ++t) values[t * strides[1] + f * strides[2]] -= mean;
    }
}

std::vector<float> CampPlusEmbedder::embed(std::span<const float> samples) {
    // Held to the end of the call, so concurrent calls on one embedder run one at a time.
    const std::scoped_lock guard(lock_);
    auto waveform = std::make_shared<ml::MultiArray>(
        std::vector<std::int64_t>{1, static_cast<std::int64_t>(samples.size())}, ml::DataType::float32);
    auto* wave = waveform->data<float>();
    // Scales samples from ±1 to the 16-bit integer range while keeping them float: 0.5 becomes
    // 16384.
    for (std::size_t i = 0; i < samples.size(); ++i) wave[i] = samples[i] * 32768.0F;
    const auto prepared = models_.preprocessor->prediction(ml::DictionaryFeatureProvider({{"waveform", waveform}}));
    const auto features = prepared.multiArrayValue("features");
    if (!features) throw ASRError::processingFailed("CAM++ preprocessor produced no `features`");
    normalizeFeatures(*features);
    const auto output = models_.model->prediction(ml::DictionaryFeatureProvider({{"feats", features}}));
    const auto embedding = output.multiArrayValue("embedding");
    if (!embedding) throw ASRError::processingFailed("CAM++ produced no `embedding`");
    std::vector<float> values(static_cast<std::size_t>(embedding->count()));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(embedding->value(static_cast<std::int64_t>(i)));
    float sum = 0.0F;
    for (const float x : values) sum += x * x;
    // The floor keeps an all-zero output at zeros instead of dividing by zero. For values 3 and 4
    // the root is 5, the scale 0.2 and the result 0.6 and 0.8.
    const float scale = 1.0F / std::max(1e-9F, std::sqrt(sum));
    for (float& x : values) x *= scale;
    return values;
}

std::vector<float> CampPlusEmbedder::embed(const std::filesystem::path& audioFile) {
    // The file is resampled to 16 kHz before the lock is taken, so slow decoding does not hold up
    // other callers.
    const AudioConverter converter(16000.0);
    const auto samples = converter.resampleAudioFile(audioFile);
    return embed(samples);
}

}  // namespace ombrisonic
