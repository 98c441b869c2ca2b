/*
 * Gives each fixed-size chunk of audio a voice probability from a recurrent model. A chunk is
 * brought to full length, joined to the end of the previous one and run with the previous hidden
 * and cell vectors, and the new vectors go back to the caller as the state for the next chunk. For
 * whole signals the chaining is done here. The recurrent state is not kept in the manager, so
 * chunks of several streams may interleave, while the model and the pooled input buffers are
 * shared and guarded by one lock.
 */
#include "ombrisonic/aux/VadManager.h"

#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/ModelNamesAuxiliary.h"
#include "ombrisonic/foundation/Repo.h"
#include "ombrisonic/foundation/SystemInfo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace ombrisonic {

namespace {

namespace ml = platform::ml;

// One input row holds the 64 context samples followed by the chunk.
constexpr std::int64_t vadInputLength = VadManager::chunkSize + static_cast<std::int64_t>(VadState::contextLength);

std::string lowered(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // plain char can give for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The output by its exact name, else the first (in name order) whose name
// contains the wanted one, ignoring case.
std::shared_ptr<ml::MultiArray> findVadOutput(const ml::FeatureProvider& outputs, const std::string& name) {
    if (auto exact = outputs.multiArrayValue(name)) return exact;
    const std::string wanted = lowered(name);
    for (const auto& candidate : outputs.featureNames()) {
        if (lowered(candidate).find(wanted) == std::string::npos) continue;
        if (auto array = outputs.multiArrayValue(candidate)) return array;
    }
    return nullptr;
}

// The result has exactly count values: surplus ones are ignored and absent ones stay 0. This keeps
// the returned state vectors at 128 whatever size the model's output has.
std::vector<float> firstValues(const ml::MultiArray& array, std::size_t count) {
    // Clamped before the conversion, as a negative count would turn into a huge unsigned number.
    const auto available = static_cast<std::size_t>(std::max<std::int64_t>(array.count(), 0));
    std::vector<float> values(count, 0.0F);
    for (std::size_t i = 0; i < std::min(count, available); ++i) {
        values[i] = static_cast<float>(array.value(static_cast<std::int64_t>(i)));
    }
    return values;
}

}  // namespace

// Loads before returning and lets failures through as exceptions, so a manager built this way has
// its model.
VadManager::VadManager(VadConfig config, const std::optional<std::filesystem::path>& directory,
                       const ProgressHandler& progressHandler)
    : config_(config) {
    const auto start = std::chrono::steady_clock::now();
    loadModel(directory, progressHandler);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", elapsed);
    logger_.info(std::string("VAD system initialized in ") + text + "s");
}

// A null model is accepted; isAvailable then returns false and processChunk throws notInitialized.
VadManager::VadManager(VadConfig config, std::shared_ptr<platform::ml::Model> model)
    : config_(config), vadModel_(std::move(model)) {
    logger_.info("VAD initialized with provided model");
}

std::filesystem::path VadManager::defaultCacheDirectory() { return applicationSupportDirectory() / "Ombrisonic"; }

bool VadManager::isAvailable() const {
    std::lock_guard guard(lock_);
    return vadModel_ != nullptr;
}

void VadManager::loadModel(const std::optional<std::filesystem::path>& directory,
                           const ProgressHandler& progressHandler) {
    // The given directory is the parent of "Models", not the models folder itself.
    const auto modelsFolder = directory.value_or(defaultCacheDirectory()) / "Models";
    SystemInfo::logOnce(logger_);
    const std::vector<std::string> names(ModelNames::VAD::requiredModels().begin(),
                                         ModelNames::VAD::requiredModels().end());
    auto models = ModelHub::loadModels(Repo::vad, names, modelsFolder, config_.computeUnits, std::nullopt,
                                       DownloadConfig::defaultConfig(), progressHandler);
    const auto found = models.find(ModelNames::VAD::sileroVadFile);
    if (found == models.end() || !found->second) {
        logger_.error("Failed to load VAD model from downloaded models");
        throw VadError::modelLoadingFailed();
    }
    // Only the assignment is locked, so the slow load and download before it do not hold the lock.
    std::lock_guard guard(lock_);
    vadModel_ = found->second;
    logger_.info("VAD model loaded successfully");
}

// Brings a chunk to exactly chunkSize samples. A longer one is cut, a shorter one repeats its last
// sample, which avoids the sudden jump that zeros could cause, and an empty one becomes silence.
std::vector<float> VadManager::normalizedChunk(std::span<const float> chunk) {
    const auto size = static_cast<std::size_t>(chunkSize);
    std::vector<float> normalized(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(std::min(chunk.size(), size)));
    normalized.resize(size, chunk.empty() ? 0.0F : chunk.back());
    return normalized;
}

// Without a state the chunk is treated as the start of a signal. To continue a signal, pass the
// outputState of the previous result. The lock is held throughout, so predictions on a manager run
// one after another.
VadResult VadManager::processChunk(std::span<const float> chunk, const std::optional<VadState>& state) {
    std::lock_guard guard(lock_);
    if (!vadModel_) throw VadError::notInitialized();
    const auto start = std::chrono::steady_clock::now();
    const VadState input = state.value_or(VadState::initial());
    const auto normalized = normalizedChunk(chunk);
    // Taken from the normalized chunk, so after a short chunk the context may consist partly or
    // wholly of the repeated last sample.
    std::vector<float> nextContext(normalized.end() - static_cast<std::ptrdiff_t>(VadState::contextLength),
                                   normalized.end());
    auto output = runModel(normalized, input, *vadModel_);
    VadResult result;
    result.probability = output.probability;
    result.isVoiceActive = output.probability >= config_.defaultThreshold;
    result.processingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.outputState = VadState{std::move(output.hidden), std::move(output.cell), std::move(nextContext)};
    return result;
}

// The caller must hold lock_, because the input buffers come from a pool under fixed names and a
// second call could overwrite them during a prediction.
VadManager::ModelOutput VadManager::runModel(std::span<const float> chunk, const VadState& state,
                                             const platform::ml::Model& model) {
    try {
        auto audio = memoryOptimizer_.getPooledBuffer("vad_audio_input", {1, vadInputLength}, ml::DataType::float32);
        auto hidden = memoryOptimizer_.getPooledBuffer(
            "vad_hidden_state", {1, static_cast<std::int64_t>(VadState::stateLength)}, ml::DataType::float32);
        auto cell = memoryOptimizer_.getPooledBuffer(
            "vad_cell_state", {1, static_cast<std::int64_t>(VadState::stateLength)}, ml::DataType::float32);
        // A context longer than 64 samples is cut so that it cannot run into the chunk, which
        // starts at index 64.
        const auto context = std::span<const float>(state.context).first(std::min(state.context.size(), VadState::contextLength));
        ANEMemoryOptimizer::optimizedCopy(context, *audio, 0, true);
        ANEMemoryOptimizer::optimizedCopy(chunk.first(std::min<std::size_t>(chunk.size(), chunkSize)), *audio,
                                          static_cast<std::int64_t>(VadState::contextLength), true);
        ANEMemoryOptimizer::optimizedCopy(state.hiddenState, *hidden, 0, true);
        ANEMemoryOptimizer::optimizedCopy(state.cellState, *cell, 0, true);

        const ml::DictionaryFeatureProvider inputs(
            ml::FeatureDictionary{{"audio_input", audio}, {"hidden_state", hidden}, {"cell_state", cell}});
        const auto outputs = model.prediction(inputs);

        const auto probability = findVadOutput(outputs, "vad_output");
        // An output without elements is refused too, since element 0 is read below.
        if (!probability || probability->count() < 1) {
            logger_.error("No vad output found");
            throw VadError::modelProcessingFailed("No VAD output");
        }
        const auto newHidden = findVadOutput(outputs, "new_hidden_state");
        if (!newHidden) {
            logger_.error("No new hidden state output found");
            throw VadError::modelProcessingFailed("No new hidden state output");
        }
        const auto newCell = findVadOutput(outputs, "new_cell_state");
        if (!newCell) {
            logger_.error("No new cell state output found");
            throw VadError::modelProcessingFailed("No new cell state output");
        }
        return {static_cast<float>(probability->value(std::int64_t{0})), firstValues(*newHidden, VadState::stateLength),
                firstValues(*newCell, VadState::stateLength)};
    } catch (const VadError& error) {
        // This handler has to come first: VadError is itself a std::exception, and the general
        // handler would wrap it again and turn its kind into modelProcessingFailed.
        logger_.error(std::string("Model processing failed: ") + error.what());
        throw;
    } catch (const std::exception& error) {
        logger_.error(std::string("Model processing failed: ") + error.what());
        // Errors from the model or the buffers reach callers as VadError with the original text
        // kept.
        throw VadError::modelProcessingFailed(error.what());
    }
}

// Chains the chunks of one signal from a zero state and returns one result per chunk, or none for
// empty input. The lock is taken chunk by chunk, so other callers may get in between; the state is
// local and is not disturbed by them.
std::vector<VadResult> VadManager::processSamples(std::span<const float> samples) {
    std::vector<VadResult> results;
    // Rounds up, as the last chunk may be short: 10 samples in chunks of 4 would give 3 results.
    results.reserve((samples.size() + chunkSize - 1) / chunkSize);
    VadState state = VadState::initial();
    for (std::size_t offset = 0; offset < samples.size(); offset += chunkSize) {
        // The last piece may be shorter than a chunk; processChunk fills it up.
        const auto length = std::min<std::size_t>(chunkSize, samples.size() - offset);
        results.push_back(processChunk(samples.subspan(offset, length), state));
        // Must follow the call, because the next chunk needs the vectors and context this one
        // produced.
        state = results.back().outputState;
    }
    return results;
}

std::vector<VadResult> VadManager::process(const std::filesystem::path& audioFile) {
    const auto samples = audioConverter_.resampleAudioFile(audioFile);
    return processSamples(samples);
}

}  // namespace ombrisonic
