/*
 * Loads the models of the synthesis stages and hands them out as shared pointers. loadIfNeeded()
 * must run first: it fetches the files, records their folder and fills the stage table. Short
 * inputs then use the default models, while longer ones go through bucketModel(), which downloads
 * and loads a larger variant on first use and keeps it. One mutex guards the stage table, the
 * bucket maps and the folder, and is released during downloads and model loading.
 */
#include "ombrisonic/tts/styletts2/StyleTTS2ModelStore.h"

#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Constants.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Error.h"
#include "ombrisonic/tts/styletts2/StyleTTS2ResourceDownloader.h"
#include "platform/ml/Model.h"

#include <fmt/format.h>

#include <chrono>

namespace ombrisonic {
namespace fs = std::filesystem;
using platform::ml::ComputeUnits;

namespace {

// Sizes other than 64 and 128 fall through to the T256 files, so a new bucket size needs its own
// case here.
std::string bucketFile(bool bert, int bucket) {
    namespace N = ModelNames::StyleTTS2;
    switch (bucket) {
        case 64: return bert ? N::bertT64File : N::fusedDiffusionSamplerT64File;
        case 128: return bert ? N::bertT128File : N::fusedDiffusionSamplerT128File;
        default: return bert ? N::bertT256File : N::fusedDiffusionSamplerT256File;
    }
}

}  // namespace

// Pairs each stage with its file and preferred compute units. loadIfNeeded() loads in this order
// but stores by the stage's enum value, so the order here does not affect lookup.
const std::array<StyleTTS2ModelStore::StageFile, StyleTTS2ModelStore::stageCount>& StyleTTS2ModelStore::stageFiles() {
    namespace N = ModelNames::StyleTTS2;
    static const std::array<StageFile, stageCount> files{{
        {Stage::textEncoder, N::textEncoderFile, ComputeUnits::cpuOnly},
        {Stage::bert, N::bertFile, ComputeUnits::all},
        {Stage::refEncoder, N::refEncoderFile, ComputeUnits::cpuAndGPU},
        {Stage::fusedDiffusionSampler, N::fusedDiffusionSamplerFile, ComputeUnits::all},
        {Stage::durationPredictor, N::durationPredictorFile, ComputeUnits::cpuOnly},
        {Stage::fusedF0nHarSource, N::fusedF0nHarSourceFile, ComputeUnits::cpuOnly},
        {Stage::decoderPre, N::decoderPreFile, ComputeUnits::cpuAndNeuralEngine},
        {Stage::decoderUpsample, N::decoderUpsampleFile, ComputeUnits::cpuOnly},
    }};
    return files;
}

StyleTTS2ModelStore::StyleTTS2ModelStore(std::optional<fs::path> directory, ComputeUnits computeUnits)
    : directory_(std::move(directory)), computeUnits_(computeUnits) {}

// A store-wide cpuOnly setting overrides the placement of each model; any other setting leaves the
// per-model choice in force.
ComputeUnits StyleTTS2ModelStore::unitsFor(ComputeUnits placement) const noexcept {
    return computeUnits_ == ComputeUnits::cpuOnly ? ComputeUnits::cpuOnly : placement;
}

std::shared_ptr<platform::ml::Model> StyleTTS2ModelStore::loadModel(const fs::path& folder, const std::string& file,
                                                                    ComputeUnits placement) const {
    const auto path = folder / file;
    std::error_code ec;
    // Checked up front so that a missing file and a file that fails to load raise different
    // errors. A filesystem error during the check also counts as missing.
    if (!fs::exists(path, ec)) throw StyleTTS2Error::modelFileNotFound(file);
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = unitsFor(placement);
    std::shared_ptr<platform::ml::Model> model;
    try {
        model = platform::ml::Model::load(path, configuration);
    } catch (const std::exception& e) {
        throw StyleTTS2Error::corruptedModel(file, e.what());
    }
    logger_.info("Loaded " + file);
    logger_.debug(file + " compute units: " + std::string(platform::ml::computeUnitsName(configuration.computeUnits)));
    return model;
}

void StyleTTS2ModelStore::loadIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        if (stages_[0]) return;
    }
    // Runs without the lock, since a download can take long and would block callers of model() and
    // unload().
    const auto folder = StyleTTS2ResourceDownloader::ensureDefaultModels(directory_);
    {
        std::lock_guard lock(mutex_);
        // bucketModel() and repoDir() depend on this folder and throw notInitialized until it is
        // set.
        repoDirectory_ = folder;
    }
    logger_.info("Loading StyleTTS2 CoreML models from " + folder.string() + "\u2026");
    const auto start = std::chrono::steady_clock::now();
    for (const auto& entry : stageFiles()) {
        auto model = loadModel(folder, entry.file, entry.units);
        // Taken after loadModel() returns, so the lock covers just the assignment.
        std::lock_guard lock(mutex_);
        stages_[static_cast<std::size_t>(entry.stage)] = std::move(model);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    logger_.info(fmt::format("StyleTTS2 default models loaded in {:.2f}s", elapsed.count()));
}

// Returns a shared pointer, so a caller can go on using the model after unload() has cleared the
// table.
std::shared_ptr<platform::ml::Model> StyleTTS2ModelStore::model(Stage stage) const {
    std::lock_guard lock(mutex_);
    auto model = stages_[static_cast<std::size_t>(stage)];
    if (!model) throw StyleTTS2Error::notInitialized();
    return model;
}

// Picks the first bucket that fits, which is the smallest only while bucketTokenSizes is in
// ascending order. With sizes 64, 128 and 256, a count of 100 gives 128 and a count of 257 throws.
int StyleTTS2ModelStore::resolveBucket(int tokenCount) {
    for (const int bucket : StyleTTS2Constants::bucketTokenSizes) {
        if (bucket >= tokenCount) return bucket;
    }
    throw StyleTTS2Error::noBucketAvailable(tokenCount);
}

// Uses the same threshold and bucket rule as bucketModel(), so the length matches the model chosen
// there. Change both together.
int StyleTTS2ModelStore::tokenAxisLength(int tokenCount) {
    return tokenCount <= StyleTTS2Constants::defaultBertTokens ? StyleTTS2Constants::defaultBertTokens
                                                               : resolveBucket(tokenCount);
}

std::shared_ptr<platform::ml::Model> StyleTTS2ModelStore::bertModel(int tokenCount) {
    return bucketModel(BucketKind::bert, tokenCount);
}

std::shared_ptr<platform::ml::Model> StyleTTS2ModelStore::samplerModel(int tokenCount) {
    return bucketModel(BucketKind::sampler, tokenCount);
}

// Counts up to defaultBertTokens use the default stage models. Larger ones look in the per-kind
// cache, then download and load the bucket outside the lock and store it under a second lock.
std::shared_ptr<platform::ml::Model> StyleTTS2ModelStore::bucketModel(BucketKind kind, int tokenCount) {
    const bool bert = kind == BucketKind::bert;
    if (tokenCount <= StyleTTS2Constants::defaultBertTokens) {
        return model(bert ? Stage::bert : Stage::fusedDiffusionSampler);
    }
    const int bucket = resolveBucket(tokenCount);
    fs::path folder;
    {
        std::lock_guard lock(mutex_);
        auto& held = bert ? bucketBertModels_ : bucketSamplerModels_;
        if (const auto it = held.find(bucket); it != held.end()) return it->second;
        if (!repoDirectory_) throw StyleTTS2Error::notInitialized();
        folder = *repoDirectory_;
    }
    StyleTTS2ResourceDownloader::ensureBucket(bucket, folder);
    auto loaded = loadModel(folder, bucketFile(bert, bucket), ComputeUnits::all);
    std::lock_guard lock(mutex_);
    auto& held = bert ? bucketBertModels_ : bucketSamplerModels_;
    // Another thread may have loaded the same bucket while the lock was free. try_emplace keeps
    // the entry already there, so both callers get the same model and the extra copy is dropped.
    return held.try_emplace(bucket, std::move(loaded)).first->second;
}

fs::path StyleTTS2ModelStore::repoDir() const {
    std::lock_guard lock(mutex_);
    if (!repoDirectory_) throw StyleTTS2Error::notInitialized();
    return *repoDirectory_;
}

// Keeps repoDirectory_, so repoDir() still answers and larger buckets can be loaded again on
// demand. The default stages throw notInitialized until loadIfNeeded() runs again.
void StyleTTS2ModelStore::unload() {
    std::lock_guard lock(mutex_);
    stages_ = {};
    bucketBertModels_.clear();
    bucketSamplerModels_.clear();
}

}  // namespace ombrisonic
