#pragma once
// LocalVQE: enhances a microphone signal against a reference signal (16 kHz
// mono float) with a small recurrent model. The manager loads the model and
// enhances whole signals; a stream enhances a live signal piece by piece.
// Thread-safe: a stream's operations are served one at a time in arrival
// order; the manager's model is shared by its streams.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/ModelVariants.h"
#include "platform/ml/Model.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace ombrisonic {

std::int64_t samplesPerCall(LocalVqeChunk chunk);

struct LocalVqeConfig {
    LocalVqeVariant variant = LocalVqeVariant::v13;
    LocalVqeChunk chunk = LocalVqeChunk::batch256ms;
    platform::ml::ComputeUnits computeUnits = platform::ml::ComputeUnits::cpuOnly;

    static LocalVqeConfig defaultConfig() { return {}; }
};

class LocalVqeError : public std::runtime_error {
public:
    enum class Kind { modelLoadingFailed, lengthMismatch, modelProcessingFailed, notInitialized };

    static LocalVqeError modelLoadingFailed(const std::string& text) {
        return {Kind::modelLoadingFailed, "Failed to load LocalVQE model: " + text};
    }
    static LocalVqeError lengthMismatch(std::int64_t mic, std::int64_t reference) {
        return {Kind::lengthMismatch, "LocalVQE mic (" + std::to_string(mic) + ") and reference (" +
                                          std::to_string(reference) + ") sample counts differ"};
    }
    static LocalVqeError modelProcessingFailed(const std::string& text) {
        return {Kind::modelProcessingFailed, "LocalVQE processing failed: " + text};
    }
    static LocalVqeError notInitialized() { return {Kind::notInitialized, "LocalVQE not initialized"}; }

    Kind kind() const noexcept { return kind_; }

private:
    LocalVqeError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    Kind kind_;
};

class LocalVqeStream {
public:
    // Checks the model's tensors; throws LocalVqeError(modelLoadingFailed).
    LocalVqeStream(std::shared_ptr<platform::ml::Model> model, std::int64_t samplesPerCall);

    std::int64_t samplesPerCall() const noexcept { return samplesPerCall_; }
    std::size_t stateCount() const noexcept { return stateNames_.size(); }

    // The enhanced samples that became available (possibly none). Any failure
    // resets the stream before it is passed on; a stop while waiting for the
    // stream throws platform::CancellationError and leaves it untouched.
    std::vector<float> enhance(std::span<const float> mic, std::span<const float> reference, std::stop_token stop = {});
    // The rest of the signal; the stream is fresh afterwards.
    std::vector<float> flush(std::stop_token stop = {});
    void reset(std::stop_token stop = {});

private:
    void acquireOperation(const std::stop_token& stop);
    void releaseOperation();
    template <typename F>
    auto underOperation(const std::stop_token& stop, F&& body);
    std::vector<float> enhanceUnlocked(std::span<const float> mic, std::span<const float> reference,
                                       const std::stop_token& stop);
    std::vector<float> flushUnlocked(const std::stop_token& stop);
    std::vector<float> runCalls(const std::stop_token& stop);
    void resetUnlocked();
    std::vector<float> dropLeadingSamples(std::vector<float> output);
    std::vector<float> runModel(std::span<const float> mic, std::span<const float> reference,
                                const std::stop_token& stop);

    std::shared_ptr<platform::ml::Model> model_;
    std::int64_t samplesPerCall_;
    std::shared_ptr<platform::ml::MultiArray> micInput_;
    std::shared_ptr<platform::ml::MultiArray> refInput_;
    std::vector<std::string> stateNames_;
    std::map<std::string, std::vector<std::int64_t>> stateShapes_;
    std::map<std::string, std::shared_ptr<platform::ml::MultiArray>> states_;
    std::vector<float> pendingMic_;
    std::vector<float> pendingRef_;
    std::int64_t leadingSamplesToDrop_;
    std::int64_t samplesIn_ = 0;
    std::int64_t samplesOut_ = 0;

    // The operation queue: one owner, waiters served oldest first.
    std::mutex queueLock_;
    std::condition_variable_any queueChanged_;
    bool operationInProgress_ = false;
    std::deque<std::uint64_t> operationWaiters_;
    std::set<std::uint64_t> handedOver_;
    std::uint64_t nextTicket_ = 0;
};

class LocalVqeManager {
public:
    static constexpr std::int64_t sampleRate = 16000;
    static constexpr std::int64_t hopSize = 256;
    static constexpr std::int64_t outputDelaySamples = 256;

    // Loads from the models cache, fetching the file when missing.
    explicit LocalVqeManager(LocalVqeConfig config, const ProgressHandler& progressHandler = {});
    // Loads the configuration's file from a folder; no download.
    LocalVqeManager(LocalVqeConfig config, const std::filesystem::path& modelDirectory);
    // A loaded model, held to the tensor contract when a stream is made.
    LocalVqeManager(LocalVqeConfig config, std::shared_ptr<platform::ml::Model> model);

    bool isAvailable() const noexcept { return model_ != nullptr; }
    const LocalVqeConfig& config() const noexcept { return config_; }

    std::vector<float> process(std::span<const float> mic, std::span<const float> reference);
    std::vector<float> process(std::span<const float> mic);
    std::vector<float> process(const std::filesystem::path& micFile,
                               const std::optional<std::filesystem::path>& referenceFile);
    std::unique_ptr<LocalVqeStream> makeStream() const;

private:
    AppLogger logger_{"LocalVqeManager"};
    LocalVqeConfig config_;
    AudioConverter audioConverter_;
    std::shared_ptr<platform::ml::Model> model_;
};

}  // namespace ombrisonic
