/*
 * Runs the network: LSEENDInput holds the tensors of one stream, and LSEENDModel loads a model and
 * predicts on such an input. loadInputs fills features and mask, predict runs the network, and the
 * outputs land in the arrays bound as backings, so the next call starts from the state the last
 * one left. Stream state stays in the input, and a lock makes predictions on a shared model take
 * turns. The sizes come from metadata stored with the model, not from the caller.
 */
#include "ombrisonic/diarization/lseend/LSEENDModel.h"

#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/ANEMemoryUtils.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/Repo.h"

#include <algorithm>

namespace ombrisonic {

namespace {
namespace ml = platform::ml;

// Built on first use and kept for the life of the program.
const AppLogger& lseendModelLog() {
    static const AppLogger logger("LS-EEND Model");
    return logger;
}

// Works on its own copy, so the caller's path keeps its extension: model.mlmodelc is merely looked
// up as model.onnx.
std::filesystem::path lseendRunnable(std::filesystem::path path) { return path.replace_extension(".onnx"); }
}  // namespace

// Starts from the given state, or from a new one with the metadata's sizes. The output array is
// requested aligned, so its rows may lie further apart than maxSpeakers, which is why predict
// reads the strides.
LSEENDInput::LSEENDInput(const LSEENDMetadata& metadata, std::optional<LSEENDState> state)
    : state_(state ? std::move(*state) : LSEENDState(metadata)) {
    melFeatures_ = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, metadata.melFrames(), metadata.nMels},
                                                    ml::DataType::float32);
    decoderMask_ = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{metadata.chunkSize}, ml::DataType::float32);
    outputProbs_ = ANEMemoryUtils::createAlignedArray({1, metadata.chunkSize, metadata.maxSpeakers},
                                                      ml::DataType::float32, false);
    bindOutputBackings();
}

// These names must agree with the branches of featureValue and with the input names of the model.
std::set<std::string> LSEENDInput::featureNames() const {
    return {"features", "enc_kv", "enc_scale", "enc_conv_cache", "cnn_window", "dec_kv", "dec_scale", "valid_mask"};
}

// Returns nothing for an unknown name. The state arrays offered here are the same ones that
// bindOutputBackings registers as outputs.
std::optional<ml::FeatureValue> LSEENDInput::featureValue(const std::string& name) const {
    if (name == "features") return ml::FeatureValue(melFeatures_);
    if (name == "valid_mask") return ml::FeatureValue(decoderMask_);
    if (name == "enc_kv") return ml::FeatureValue(state_.encRetKv);
    if (name == "enc_scale") return ml::FeatureValue(state_.encRetScale);
    if (name == "enc_conv_cache") return ml::FeatureValue(state_.encConvCache);
    if (name == "cnn_window") return ml::FeatureValue(state_.cnnWindow);
    if (name == "dec_kv") return ml::FeatureValue(state_.decRetKv);
    if (name == "dec_scale") return ml::FeatureValue(state_.decRetScale);
    return std::nullopt;
}

// Has to run again whenever state_ gets other arrays, because the options keep pointers to the
// arrays bound last.
void LSEENDInput::bindOutputBackings() {
    // Each "_new" output fills the array its input came from: the state carries over in place.
    options_.outputBackings = {{"probs", outputProbs_},
                               {"enc_kv_new", state_.encRetKv},
                               {"enc_scale_new", state_.encRetScale},
                               {"enc_conv_cache_new", state_.encConvCache},
                               {"cnn_window_new", state_.cnnWindow},
                               {"dec_kv_new", state_.decRetKv},
                               {"dec_scale_new", state_.decRetScale}};
}

void LSEENDInput::setState(LSEENDState state) {
    state_ = std::move(state);
    // Without the rebinding, predictions would read the new arrays but write to the old ones, and
    // the state would stop advancing.
    bindOutputBackings();
}

// Both sizes must match exactly. A mismatch throws before that array is written, but a mask of the
// right size has already been stored by the time the features are checked.
void LSEENDInput::loadInputs(std::span<const float> melFeatures, std::span<const float> decoderMask,
                             std::optional<std::int64_t> warmupFrames) {
    const auto load = [](std::span<const float> values, ml::MultiArray& array) {
        if (static_cast<std::int64_t>(values.size()) != array.count()) {
            throw LSEENDError::invalidInputSize("Input size mismatch: new=" + std::to_string(values.size()) +
                                                " expected=" + std::to_string(array.count()));
        }
        std::copy(values.begin(), values.end(), array.data<float>());
    };
    load(decoderMask, *decoderMask_);
    load(melFeatures, *melFeatures_);
    // When no count is given, the zeros in the mask are counted: 0 0 0 0 1 gives 4 frames for
    // predict to skip.
    warmupFrames_ = warmupFrames.value_or(
        static_cast<std::int64_t>(std::count(decoderMask.begin(), decoderMask.end(), 0.0F)));
}

LSEENDModel::LSEENDModel(const std::filesystem::path& modelPath, ml::ComputeUnits computeUnits) {
    ml::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    model_ = ml::Model::load(modelPath, configuration);
    // The sizes travel with the model as a JSON string under config. Without them no input could
    // be shaped, so loading fails.
    const auto& metadata = model_->modelDescription().creatorDefinedMetadata;
    const auto config = metadata.find("config");
    if (config == metadata.end()) throw LSEENDError::initializationFailed("No `config` found in model metadata");
    metadata_ = LSEENDMetadata::decode(config->second);
}

// Downloads only if the .onnx file is absent from the cache, so progressHandler may never be
// called. Existence is tested again afterwards, as a finished download does not prove that the
// expected file is there.
std::unique_ptr<LSEENDModel> LSEENDModel::loadFromHuggingFace(ModelNames::LSEEND::Variant variant,
                                                              ModelNames::LSEEND::StepSize stepSize,
                                                              const std::optional<std::filesystem::path>& cacheDirectory,
                                                              ml::ComputeUnits computeUnits,
                                                              const ProgressHandler& progressHandler) {
    const auto root = cacheDirectory ? *cacheDirectory : applicationSupportDirectory() / "Ombrisonic" / "Models";
    std::filesystem::create_directories(root);
    const Repo repo = ModelNames::LSEEND::repo(variant);
    const auto repositoryFolder = root / repo.folderName();
    const std::string fileName = ModelNames::LSEEND::fileName(variant, stepSize);
    const std::string inRepository = repo.subPath().value_or("") + "/" + fileName;
    const auto modelPath = repositoryFolder / inRepository;
    if (!std::filesystem::exists(lseendRunnable(modelPath))) {
        lseendModelLog().info("Models not found in cache at " + modelPath.string() + "; downloading " + inRepository +
                              "…");
        ModelHub::download(repo, inRepository, repositoryFolder, DownloadConfig::defaultConfig(), progressHandler);
    }
    if (!std::filesystem::exists(lseendRunnable(modelPath))) {
        throw LSEENDError::initializationFailed("HF download completed but mlmodelc missing at " + modelPath.string() +
                                                ". Expected HF path: " + fileName);
    }
    return std::make_unique<LSEENDModel>(modelPath, computeUnits);
}

// Returns the frames after the warmup, packed as rows of maxSpeakers values with any row padding
// removed. The input's state is advanced in place, so chunks must come in stream order and be
// passed once each.
std::vector<float> LSEENDModel::predict(LSEENDInput& input) const {
    const std::lock_guard guard(lock_);
    (void)model_->prediction(input, input.predictionOptions());
    const std::int64_t speakers = metadata_.maxSpeakers;
    const std::int64_t n = metadata_.chunkSize - input.warmupFrames();
    // The prediction has already run by now: a chunk that is all warmup returns nothing but still
    // has to advance the state.
    if (n < 1 || speakers < 1) return {};
    const auto& probs = *input.outputProbs();
    const auto& strides = probs.strides();
    // Each row is copied below as consecutive floats, which is right only if neighbouring speakers
    // are one element apart.
    if (strides.empty() || strides.back() != 1) {
        std::string text = "[";
        for (std::size_t i = 0; i < strides.size(); ++i) text += (i ? ", " : "") + std::to_string(strides[i]);
        throw LSEENDError::inferenceFailed("Probs innermost stride must be 1. CoreML model produced strides: " + text +
                                           "].");
    }
    // Distance between rows in floats, which alignment can make larger than the speaker count.
    // With 4 speakers, a stride of 16 and 4 warmup frames, the first copied row starts at float
    // 64.
    const std::int64_t t = strides.size() >= 2 ? strides[1] : speakers;
    const float* data = probs.data<float>();
    std::vector<float> result(static_cast<std::size_t>(n * speakers));
    for (std::int64_t r = 0; r < n; ++r) {
        const float* row = data + (input.warmupFrames() + r) * t;
        std::copy(row, row + speakers, result.begin() + r * speakers);
    }
    return result;
}

}  // namespace ombrisonic
