/*
 * Owns the loaded models and hands them out as shared pointers, so a caller can keep using a model
 * after unload(). loadIfNeeded() makes sure the files are on disk, reads the optional
 * configuration, loads the models into locals and publishes them in one locked step. The vector
 * estimator either is loaded there or, for the bucketed kind, is loaded per latent size on first
 * use. One mutex guards the members that change, and a second one serializes the slow bucket
 * loads.
 */
#include "ombrisonic/tts/supertonic3/Supertonic3ModelStore.h"

#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/tts/supertonic3/Supertonic3ResourceDownloader.h"
#include "platform/ml/Model.h"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace ombrisonic {
namespace fs = std::filesystem;
using platform::ml::ComputeUnits;
using platform::ml::ModelConfiguration;

namespace {

// Opening and reading are checked separately, so a read error is not mistaken for a short file.
// Messages carry only the file name, not the full path.
std::string supertonic3ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.filename().string());
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + path.filename().string());
    return std::move(buffer).str();
}

ModelConfiguration supertonic3Configuration(ComputeUnits units) {
    ModelConfiguration configuration;
    configuration.computeUnits = units;
    return configuration;
}

}  // namespace

Supertonic3ModelStore::Supertonic3ModelStore(std::optional<fs::path> directory, ComputeUnits computeUnits,
                                             Supertonic3VectorEstimator vectorEstimator)
    : directory_(std::move(directory)), computeUnits_(computeUnits), veOption_(vectorEstimator) {}

// A missing file and a file that will not load become different errors, modelFileNotFound and
// corruptedModel. Both name the relative path, which tells the caller which model is affected.
std::shared_ptr<platform::ml::Model> Supertonic3ModelStore::loadModel(const std::string& relative, const fs::path& base,
                                                                      const ModelConfiguration& configuration) const {
    const auto path = base / relative;
    // With an error code, exists() does not throw; a path that cannot be examined counts as
    // missing.
    std::error_code ec;
    if (!fs::exists(path, ec)) throw Supertonic3Error::modelFileNotFound(relative);
    std::shared_ptr<platform::ml::Model> model;
    try {
        model = platform::ml::Model::load(path, configuration);
    } catch (const std::exception& e) {
        throw Supertonic3Error::corruptedModel(relative, e.what());
    }
    logger_.info("Loaded " + relative);
    logger_.debug(relative + " compute units: " +
                  std::string(platform::ml::computeUnitsName(configuration.computeUnits)));
    return model;
}

void Supertonic3ModelStore::loadIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        // The text encoder stands for the whole set: the models are published together below and
        // reset together in unload(), so testing one is enough.
        if (textEncoderModel_) return;
    }
    const auto folder = Supertonic3ResourceDownloader::ensureModels(directory_, veOption_.variantName());
    std::optional<Supertonic3Config> loaded;
    const auto configPath = folder / ModelNames::Supertonic3::configFile;
    std::error_code ec;
    // The configuration is optional. If the file is absent or does not decode, config_ keeps its
    // present values and loading goes on.
    if (fs::exists(configPath, ec)) {
        try {
            loaded = Supertonic3Config::decode(supertonic3ReadWhole(configPath));
        } catch (const std::exception& e) {
            logger_.warning(std::string("Failed to decode tts.json (") + e.what() + "); using compile-time defaults");
        }
    }
    {
        // The folder is stored before any model loads, so repoDir() can answer even if a later
        // load throws. The models themselves are not yet visible.
        std::lock_guard lock(mutex_);
        repoDirectory_ = folder;
        if (loaded) config_ = *loaded;
    }
    logger_.info("Loading Supertonic-3 CoreML models from " + folder.string() + "\u2026");
    const auto start = std::chrono::steady_clock::now();
    const auto fixed = supertonic3Configuration(computeUnits_);
    // Loaded into locals so a failure leaves no half-loaded store behind.
    auto textEncoder = loadModel(ModelNames::Supertonic3::textEncoderFile, folder, fixed);
    auto durationPredictor = loadModel(ModelNames::Supertonic3::durationPredictorFile, folder, fixed);
    auto vocoder = loadModel(ModelNames::Supertonic3::vocoderFile, folder, fixed);
    std::shared_ptr<platform::ml::Model> estimator;
    // For the bucketed kind neither branch runs and the pointer stays null; vectorEstimator()
    // loads those models when a latent length is known.
    if (veOption_.kind == Supertonic3VectorEstimator::Kind::dynamic) {
        // A CPU-only request is respected; any other setting becomes CPU and GPU for this model,
        // whatever the remaining models use.
        const auto units = computeUnits_ == ComputeUnits::cpuOnly ? ComputeUnits::cpuOnly : ComputeUnits::cpuAndGPU;
        estimator = loadModel(ModelNames::Supertonic3::vectorEstimatorFile(
                                  Supertonic3Quantizations::rawValue(veOption_.quantization)),
                              folder, supertonic3Configuration(units));
    } else if (veOption_.kind == Supertonic3VectorEstimator::Kind::fp16Dynamic) {
        estimator = loadModel(ModelNames::Supertonic3::vectorEstimatorFile(), folder, fixed);
    }
    {
        // Published under one lock, so another thread sees either none of these models or the full
        // set.
        std::lock_guard lock(mutex_);
        textEncoderModel_ = std::move(textEncoder);
        durationPredictorModel_ = std::move(durationPredictor);
        vocoderModel_ = std::move(vocoder);
        vectorEstimatorModel_ = std::move(estimator);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    logger_.info(fmt::format("Supertonic-3 models loaded in {:.2f}s", elapsed.count()));
}

std::shared_ptr<platform::ml::Model> Supertonic3ModelStore::textEncoder() const {
    std::lock_guard lock(mutex_);
    if (!textEncoderModel_) throw Supertonic3Error::notInitialized();
    return textEncoderModel_;
}

std::shared_ptr<platform::ml::Model> Supertonic3ModelStore::durationPredictor() const {
    std::lock_guard lock(mutex_);
    if (!durationPredictorModel_) throw Supertonic3Error::notInitialized();
    return durationPredictorModel_;
}

std::shared_ptr<platform::ml::Model> Supertonic3ModelStore::vocoder() const {
    std::lock_guard lock(mutex_);
    if (!vocoderModel_) throw Supertonic3Error::notInitialized();
    return vocoderModel_;
}

// Returns the first bucket that is large enough, which is the smallest fit only because aneBuckets
// is in ascending order; the error text relies on the same order and on the list not being empty.
// With buckets of 100 and 200, a length of 120 would give 200 and a length of 201 would throw.
std::int64_t Supertonic3ModelStore::bucketFor(std::int64_t latentLength) {
    for (const int bucket : ModelNames::Supertonic3::aneBuckets) {
        if (bucket >= latentLength) return bucket;
    }
    const int largest = ModelNames::Supertonic3::aneBuckets.back();
    throw Supertonic3Error::inferenceFailed("vector_estimator", "latent length " + std::to_string(latentLength) +
                                                                    " exceeds largest ANE bucket " +
                                                                    std::to_string(largest) +
                                                                    "; use a dynamic VectorEstimator");
}

// Returns the model with the length its input must have. Dynamic kinds echo latentLength, so no
// padding follows; the bucketed kind returns the bucket size, and the caller must pad up to it.
Supertonic3ModelStore::Estimator Supertonic3ModelStore::vectorEstimator(std::int64_t latentLength) {
    if (veOption_.kind != Supertonic3VectorEstimator::Kind::aneBucketed) {
        std::lock_guard lock(mutex_);
        if (!vectorEstimatorModel_) throw Supertonic3Error::notInitialized();
        return {vectorEstimatorModel_, latentLength};
    }
    const std::int64_t bucket = bucketFor(latentLength);
    // Held through lookup and load, so two threads that need the same bucket load it once and the
    // second finds it in the map. Take this mutex before mutex_, as here; mutex_ itself is held
    // only briefly, so the other accessors are not blocked by a load.
    std::lock_guard loading(bucketLoadMutex_);
    fs::path folder;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = bucketModels_.find(bucket); it != bucketModels_.end()) return {it->second, bucket};
        if (!repoDirectory_) throw Supertonic3Error::notInitialized();
        folder = *repoDirectory_;
    }
    // Bucketed models run on the CPU and Neural Engine unless the caller asked for CPU only.
    const auto units = computeUnits_ == ComputeUnits::cpuOnly ? ComputeUnits::cpuOnly : ComputeUnits::cpuAndNeuralEngine;
    auto model = loadModel(ModelNames::Supertonic3::vectorEstimatorFile(
                               Supertonic3Quantizations::rawValue(veOption_.quantization), static_cast<int>(bucket)),
                           folder, supertonic3Configuration(units));
    {
        std::lock_guard lock(mutex_);
        bucketModels_[bucket] = model;
    }
    return {std::move(model), bucket};
}

fs::path Supertonic3ModelStore::repoDir() const {
    std::lock_guard lock(mutex_);
    if (!repoDirectory_) throw Supertonic3Error::notInitialized();
    return *repoDirectory_;
}

fs::path Supertonic3ModelStore::unicodeIndexerURL() const {
    return repoDir() / ModelNames::Supertonic3::unicodeIndexerFile;
}

// Drops the models but keeps the folder and configuration, so repoDir() still answers. With the
// text encoder gone, the next loadIfNeeded() loads everything again.
void Supertonic3ModelStore::unload() {
    std::lock_guard lock(mutex_);
    textEncoderModel_.reset();
    durationPredictorModel_.reset();
    vectorEstimatorModel_.reset();
    bucketModels_.clear();
    vocoderModel_.reset();
}

// Returns a copy, so the caller's values stay consistent while loadIfNeeded() replaces the member.
Supertonic3Config Supertonic3ModelStore::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

}  // namespace ombrisonic
