/*
 * Finds, loads and hands out what speech synthesis needs: the models with their cache keys and
 * constants, voices by name, and the encoder used for cloning. loadIfNeeded() gets the pack
 * directory from the locator, then loads either four separate models or the state pipeline,
 * depending on placement. Results sit in an immutable Loaded snapshot that is copied, extended and
 * swapped, so a reader holding an older one is undisturbed. loadMutex_ lets one load run at a time
 * and is taken before mutex_, which is held just for short reads and swaps. The voice lookup needs
 * the directory recorded by loadIfNeeded().
 */
#include "ombrisonic/tts/pockettts/PocketTtsModelStore.h"

#include "ombrisonic/tts/frontend/ComputeUnitsName.h"
#include "ombrisonic/tts/frontend/SafetensorsContainer.h"
#include "ombrisonic/tts/pockettts/PocketTtsKVCache.h"
#include "ombrisonic/tts/pockettts/PocketTtsResourceDownloader.h"

#include <fmt/format.h>

#include <chrono>
#include <cstring>

namespace ombrisonic {

namespace {

using platform::ml::ComputeUnits;

// The name pointers refer to string literals, so they need no owner.
struct PocketStoreFile {
    const char* name;  // the file the platform loads for the model
    ComputeUnits units;
};

// Precision matters only away from the ane placement: int8 with ane still gives
// flowlm_step_ane.onnx, while int8 elsewhere gives flowlm_stepv2.onnx.
const char* pocketStoreFlowFile(PocketTtsPrecision precision, PocketTtsModelPlacement placement) {
    if (placement == PocketTtsModelPlacement::ane) return "flowlm_step_ane.onnx";
    return precision == PocketTtsPrecision::int8 ? "flowlm_stepv2.onnx" : "flowlm_step.onnx";
}

const char* pocketStoreCondFile(PocketTtsModelPlacement placement) {
    return placement == PocketTtsModelPlacement::ane ? "cond_prefill_ane.onnx" : "cond_prefill.onnx";
}

std::string pocketStoreUnitsName(ComputeUnits units) { return computeUnitsName(static_cast<std::int64_t>(units)); }

}  // namespace

// An empty locator is replaced by one that calls PocketTtsResourceDownloader::ensureModels, so
// locator_ can be called without a check. A caller can pass its own to supply the directory
// another way.
PocketTtsModelStore::PocketTtsModelStore(PocketTtsLanguage language, std::optional<std::filesystem::path> directory,
                                         PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                                         PocketTtsComputeUnits computeUnits, PackLocator locator)
    : language_(language),
      directory_(std::move(directory)),
      precision_(precision),
      placement_(placement),
      computeUnits_(computeUnits),
      locator_(locator ? std::move(locator)
                       : PackLocator([](PocketTtsLanguage packLanguage, const std::optional<std::filesystem::path>& base,
                                        PocketTtsPrecision packPrecision, PocketTtsModelPlacement packPlacement) {
                             return PocketTtsResourceDownloader::ensureModels(packLanguage, base, packPrecision,
                                                                              packPlacement);
                         })) {}

// Callers get a snapshot that stays alive and unchanged however often loaded_ is replaced. They
// dereference it without a check, so loaded_ must never be null.
std::shared_ptr<const PocketTtsModelStore::Loaded> PocketTtsModelStore::loaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

void PocketTtsModelStore::loadIfNeeded() {
    std::lock_guard loadLock(loadMutex_);
    // Checked under loadMutex_, so a second caller waits for the first and then returns here. The
    // four-model path sets condStepModel and the state path sets stateModels, hence the two tests.
    if (const auto current = loaded(); current->condStepModel || current->stateModels) return;
    const auto root = locator_(language_, directory_, precision_, placement_);
    {
        // The directory is published before any model loads, so voice lookup and the encoder check
        // can use it even if loading fails later. loaded() takes mutex_ itself, so the copy is
        // made before the lock below.
        auto withRoot = std::make_shared<Loaded>(*loaded());
        withRoot->languageRootDirectory = root;
        std::lock_guard lock(mutex_);
        loaded_ = std::move(withRoot);
    }
    logger_.info(fmt::format("Loading PocketTTS CoreML models (language={}, precision={})...", rawValue(language_),
                             caseName(precision_)));
    // This placement fills its own copy and publishes it only after models and constants have both
    // loaded; none of the four-model steps below run.
    if (placement_ == PocketTtsModelPlacement::aneState) {
        auto next = std::make_shared<Loaded>(*loaded());
        loadStatePipeline(root, *next);
        next->constantsBundle = std::make_shared<const PocketTtsConstantsBundle>(PocketTtsConstantsLoader::load(root));
        logger_.info("PocketTTS constants loaded");
        std::lock_guard lock(mutex_);
        loaded_ = std::move(next);
        return;
    }
    // Started after the locator has returned, so time spent fetching the pack is not in the logged
    // figure.
    const auto start = std::chrono::steady_clock::now();
    const auto resolved = computeUnits_.resolvedUnits(placement_);
    // The order is fixed, because the code below picks models by index: 0 conditioner, 1 flow LM,
    // 2 flow decoder, 3 Mimi decoder.
    const PocketStoreFile files[] = {{pocketStoreCondFile(placement_), resolved.conditioner},
                                     {pocketStoreFlowFile(precision_, placement_), resolved.flowLM},
                                     {"flow_decoder_fused.onnx", resolved.flowDecoder},
                                     {"mimi_decoder.onnx", resolved.mimiDecoder}};
    std::shared_ptr<platform::ml::Model> models[4];
    for (std::size_t i = 0; i < 4; ++i) {
        platform::ml::ModelConfiguration configuration;
        configuration.computeUnits = files[i].units;
        models[i] = platform::ml::Model::load(root / files[i].name, configuration);
        logger_.info(fmt::format("Loaded {} (computeUnits={})", files[i].name, pocketStoreUnitsName(files[i].units)));
    }
    auto next = std::make_shared<Loaded>(*loaded());
    const auto layers = transformerLayers(language_);
    // The ane placement derives its keys from the layer count alone; otherwise they are discovered
    // from the loaded models.
    if (placement_ == PocketTtsModelPlacement::ane) {
        next->condLayerKeys = PocketTtsLayerKeys::splitCacheKeys(layers, false);
        next->flowlmLayerKeys = PocketTtsLayerKeys::splitCacheKeys(layers, true);
    } else {
        next->condLayerKeys = PocketTtsLayerKeys::discover(*models[0], false, layers, "cond_prefill");
        next->flowlmLayerKeys = PocketTtsLayerKeys::discover(*models[1], true, layers, "flowlm_step");
    }
    // Outputs come back as the next inputs, and the runtime converts nothing.
    PocketTtsSynthesizer::checkKVCacheTypes(models[0]->modelDescription(), *next->condLayerKeys, "cond_prefill");
    PocketTtsSynthesizer::checkKVCacheTypes(models[1]->modelDescription(), *next->flowlmLayerKeys, "flowlm_step");
    // Taken from the conditioner's keys and applied to both models when their types are read.
    const bool split = next->condLayerKeys->vCacheKeys.has_value();
    const auto condTypes = PocketTtsSynthesizer::kvCacheTypes(models[0]->modelDescription(), split);
    const auto flowTypes = PocketTtsSynthesizer::kvCacheTypes(models[1]->modelDescription(), split);
    // Both models must agree on cache and position types. A mismatch is reported under
    // flowlm_step, whichever of the two is at odds.
    if (condTypes.cache != flowTypes.cache || condTypes.position != flowTypes.position) {
        throw PocketTTSError::corruptedModel("flowlm_step");
    }
    // One model serves both the step and the prefill role, so keys and model pointer are each
    // stored twice.
    next->condPrefillLayerKeys = next->condLayerKeys;
    next->mimiDecoderKeysCache = PocketTtsMimiKeys::discover(*models[3]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    logger_.info(fmt::format("All PocketTTS models loaded in {:.2f}s", seconds));
    next->constantsBundle = std::make_shared<const PocketTtsConstantsBundle>(PocketTtsConstantsLoader::load(root));
    logger_.info("PocketTTS constants loaded");
    // Published whole: a failure above leaves the store without models.
    next->condStepModel = models[0];
    next->condPrefillModel = models[0];
    next->flowlmStepModel = models[1];
    next->flowDecoderModel = models[2];
    next->mimiDecoderModel = models[3];
    std::lock_guard lock(mutex_);
    loaded_ = std::move(next);
}

// Fills the caller's unpublished copy, so a throw here leaves loaded_ untouched. The conditioner
// and flow LM keys are not set on this path.
void PocketTtsModelStore::loadStatePipeline(const std::filesystem::path& root, Loaded& next) {
    const auto start = std::chrono::steady_clock::now();
    // One setting covers both functions. Of the caller's unit choices, this path reads only flowLM
    // and mimiDecoder.
    const auto stateUnits = computeUnits_.flowLM.value_or(ComputeUnits::cpuAndNeuralEngine);
    // The same file is loaded once per function name, giving two model objects.
    const auto stateFunction = [&](const char* function) {
        platform::ml::ModelConfiguration configuration;
        configuration.computeUnits = stateUnits;
        configuration.functionName = function;
        return platform::ml::Model::load(root / "pocket_state.onnx", configuration);
    };
    PocketTtsStateModels models{stateFunction("prefill"), stateFunction("generate")};
    logger_.info(fmt::format("Loaded pocket_state.onnx (functions: prefill, generate; computeUnits={})",
                             pocketStoreUnitsName(stateUnits)));
    platform::ml::ModelConfiguration mimiConfiguration;
    mimiConfiguration.computeUnits = computeUnits_.mimiDecoder.value_or(ComputeUnits::cpuOnly);
    auto mimi = platform::ml::Model::load(root / "mimi_decoder.onnx", mimiConfiguration);
    logger_.info(fmt::format("Loaded mimi_decoder.onnx (computeUnits={})",
                             pocketStoreUnitsName(mimiConfiguration.computeUnits)));
    next.mimiDecoderKeysCache = PocketTtsMimiKeys::discover(*mimi);
    next.mimiDecoderModel = std::move(mimi);
    next.stateModels = std::move(models);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    logger_.info(fmt::format("PocketTTS state-pipeline models loaded in {:.2f}s", seconds));
}

// A cached voice is returned without needing the directory; otherwise loadIfNeeded() must have
// recorded one. The lock is released while the voice is fetched, so two callers may both fetch the
// same name. The later one replaces the cache entry, and the earlier caller's pointer stays valid.
std::shared_ptr<const PocketTtsVoiceData> PocketTtsModelStore::voiceData(const std::string& name) {
    std::optional<std::filesystem::path> root;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = voiceCache_.find(name); found != voiceCache_.end()) return found->second;
        root = loaded_->languageRootDirectory;
    }
    if (!root) throw PocketTTSError::modelNotFound("PocketTTS repository not loaded");
    auto voice = std::make_shared<const PocketTtsVoiceData>(PocketTtsResourceDownloader::ensureVoice(name, language_, *root));
    std::lock_guard lock(mutex_);
    voiceCache_[name] = voice;
    return voice;
}

// Shares loadMutex_ with loadIfNeeded(), so the two loads wait for each other. Nothing is stored
// until the encoder has loaded, so after a failure the next call tries again.
void PocketTtsModelStore::loadMimiEncoderIfNeeded() {
    std::lock_guard loadLock(loadMutex_);
    {
        std::lock_guard lock(mutex_);
        if (mimiEncoder_) return;
    }
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits_.mimiEncoder.value_or(platform::ml::ComputeUnits::cpuAndGPU);
    // Unlike the timer in loadIfNeeded(), this one also covers obtaining the file.
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::filesystem::path> packEncoder;
    // The two English packs go straight to the shared encoder. Other languages ask for a
    // pack-local one first and use the shared one if the result is empty.
    if (language_ != PocketTtsLanguage::english && language_ != PocketTtsLanguage::english2026Apr) {
        packEncoder = PocketTtsResourceDownloader::ensurePackMimiEncoder(language_, directory_);
    }
    std::filesystem::path file;
    if (packEncoder) {
        logger_.info("Loading pack-local Mimi encoder (" + std::string(rawValue(language_)) + ")...");
        file = *packEncoder;
    } else {
        file = PocketTtsResourceDownloader::ensureMimiEncoder(directory_);
        logger_.info("Loading Mimi encoder for voice cloning...");
    }
    auto encoder = platform::ml::Model::load(file, configuration);
    {
        std::lock_guard lock(mutex_);
        // Encoder and flag change under one lock, so cloneVoice() cannot pair an encoder with the
        // wrong flag.
        mimiEncoder_ = std::move(encoder);
        mimiEncoderIsPackLocal_ = packEncoder.has_value();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    logger_.info(fmt::format("Mimi encoder loaded in {:.2f}s", seconds));
}

bool PocketTtsModelStore::isMimiEncoderAvailable() const {
    const auto root = loaded()->languageRootDirectory;
    if (!root) return false;
    // With an error code, exists() answers false on a file system error instead of throwing.
    std::error_code error;
    if (std::filesystem::exists(*root / "mimi_encoderv3.onnx", error)) return true;
    // The shared file sits two levels above the pack: for a root of /m/a/b it is looked up in /m.
    return std::filesystem::exists(root->parent_path().parent_path() / "mimi_encoderv2.onnx", error);
}

PocketTtsVoiceData PocketTtsModelStore::cloneVoice(const std::filesystem::path& recording) {
    const auto samples = PocketTtsVoiceCloner::loadAudio(recording);
    return cloneVoice(samples);
}

PocketTtsVoiceData PocketTtsModelStore::cloneVoice(std::span<const float> samples) {
    // Copying the pointer under the lock keeps the encoder alive while cloning runs without it.
    std::shared_ptr<platform::ml::Model> encoder;
    bool packLocal = false;
    {
        std::lock_guard lock(mutex_);
        encoder = mimiEncoder_;
        packLocal = mimiEncoderIsPackLocal_;
    }
    if (!encoder) throw PocketTTSError::modelNotFound("Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first.");
    // The projection goes with the shared encoder only. It may still be empty there, and cloning
    // is called all the same.
    const auto projection = packLocal ? std::nullopt : speakerProjection();
    return PocketTtsVoiceCloner::cloneVoice(samples, *encoder, projection);
}

// Returns the cached pair or reads both files and caches them. Failure is not cached, so each
// later call looks at the files again.
std::optional<PocketTtsVoiceCloner::SpeakerProjection> PocketTtsModelStore::speakerProjection() {
    {
        std::lock_guard lock(mutex_);
        if (speakerProjection_) return speakerProjection_;
    }
    const auto root = loaded()->languageRootDirectory;
    if (!root) return std::nullopt;
    // The count is in floats: 32768 of them means a file of exactly 131072 bytes.
    auto pinv = loadProjectionFile(root->parent_path().parent_path() / "encoder_recover_pinv.bin", 32768);
    auto target = loadProjectionFile(*root / "constants_bin" / "speaker_proj_weight.bin", 32768);
    // Both parts are required; if one is missing, the other is discarded.
    if (pinv && target) {
        std::lock_guard lock(mutex_);
        speakerProjection_ = PocketTtsVoiceCloner::SpeakerProjection{std::move(*pinv), std::move(*target)};
        return speakerProjection_;
    }
    const std::string raw(rawValue(language_));
    // Chooses only the log message. Every branch ends in nullopt, and english2026Apr does so
    // without a warning.
    switch (language_) {
        case PocketTtsLanguage::german:
        case PocketTtsLanguage::italian:
        case PocketTtsLanguage::portuguese:
        case PocketTtsLanguage::spanish:
            logger_.warning("PocketTTS live voice cloning for the " + raw +
                            " (6-layer) pack requires the pack-local mimi_encoderv3.mlmodelc, which is unavailable "
                            "\u2014 the shared-encoder fallback produces garbled/truncated output for this pack. Retry "
                            "once the encoder can be downloaded, or use the 24-layer variant (" + raw + "_24l) (#793).");
            break;
        case PocketTtsLanguage::english2026Apr: break;
        default:
            logger_.warning("PocketTTS speaker projection assets missing for " + raw +
                            " (need encoder_recover_pinv.bin at repo root and speaker_proj_weight.bin in "
                            "constants_bin). Live voice cloning will not place the voice correctly until they are "
                            "available (#793).");
    }
    return std::nullopt;
}

// Reads exactly the expected number of raw floats. Any failure gives nullopt rather than an
// exception; only a wrong size is logged.
std::optional<std::vector<float>> PocketTtsModelStore::loadProjectionFile(const std::filesystem::path& file,
                                                                           std::size_t expected) const {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    // Sized first: a file of the wrong size is refused unread.
    if (size != expected * 4) {
        logger_.warning(fmt::format("PocketTTS projection file {} has {} bytes, expected {}; ignoring.",
                                    file.filename().string(), size, expected * 4));
        return std::nullopt;
    }
    try {
        const auto bytes = safetensors::readWholeFile(file.string());
        // The file may have changed since it was measured. This check also keeps the memcpy below
        // within the vector.
        if (bytes.size() != expected * 4) return std::nullopt;
        std::vector<float> values(expected);
        // Bytes are taken as they stand, so the file must hold 4-byte floats in the machine's own
        // byte order.
        std::memcpy(values.data(), bytes.data(), bytes.size());
        return values;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace ombrisonic
