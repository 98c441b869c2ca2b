#pragma once
// The Silero voice activity engine: one speech probability per 4,096-sample
// chunk (256 ms of 16 kHz mono float audio), offline segmentation of a whole
// recording and a caller-driven streaming step.
// Thread-safe: one lock serialises every inference (the pooled input arrays
// are shared), so calls from several threads never interleave inside one.

#include "ombrisonic/aux/VadTypes.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/ANEMemoryOptimizer.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "platform/ml/Model.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ombrisonic {

class VadManager {
public:
    static constexpr std::int64_t sampleRate = 16000;
    static constexpr std::int64_t chunkSize = 4096;

    // Fetches (when missing) and loads the model under
    // <directory or defaultCacheDirectory()>/Models. Throws the load error.
    explicit VadManager(VadConfig config = VadConfig::defaultConfig(),
                        const std::optional<std::filesystem::path>& directory = std::nullopt,
                        const ProgressHandler& progressHandler = {});
    // Uses a model the caller loaded.
    VadManager(VadConfig config, std::shared_ptr<platform::ml::Model> model);

    VadManager(const VadManager&) = delete;
    VadManager& operator=(const VadManager&) = delete;

    static std::filesystem::path defaultCacheDirectory();

    bool isAvailable() const;
    VadConfig currentConfig() const { return config_; }

    void loadModel(const std::optional<std::filesystem::path>& directory = std::nullopt,
                   const ProgressHandler& progressHandler = {});

    // One chunk of any length (normalised to 4,096 samples) with the state
    // (zeros when absent). Throws VadError.
    VadResult processChunk(std::span<const float> chunk, const std::optional<VadState>& state = std::nullopt);

    // One result per 4,096 samples, the state carried from chunk to chunk.
    std::vector<VadResult> processSamples(std::span<const float> samples);
    std::vector<VadResult> process(std::span<const float> samples) { return processSamples(samples); }
    // Reads and converts the file to 16 kHz mono float first.
    std::vector<VadResult> process(const std::filesystem::path& audioFile);

    // Offline segmentation.
    std::vector<VadSegment> segmentSpeech(std::span<const float> samples,
                                          const VadSegmentationConfig& config = VadSegmentationConfig::defaultConfig());
    std::vector<VadSegment> segmentSpeech(const std::vector<VadResult>& results, std::int64_t totalSamples,
                                          const VadSegmentationConfig& config = VadSegmentationConfig::defaultConfig()) const;
    std::vector<std::vector<float>> segmentSpeechAudio(
        std::span<const float> samples, const VadSegmentationConfig& config = VadSegmentationConfig::defaultConfig());
    std::vector<std::pair<std::int64_t, std::int64_t>> speechSampleRanges(std::span<const float> probabilities,
                                                                          std::int64_t totalSamples,
                                                                          const VadSegmentationConfig& config,
                                                                          float threshold) const;

    // Streaming: the caller carries the state from call to call.
    static VadStreamState makeStreamState() { return VadStreamState::initial(); }
    VadStreamResult processStreamingChunk(std::span<const float> chunk, const VadStreamState& state,
                                          const VadSegmentationConfig& config = VadSegmentationConfig::defaultConfig(),
                                          bool returnSeconds = false, int timeResolution = 1);
    // The hysteresis step of processStreamingChunk on a known probability.
    VadStreamResult streamingStep(float probability, std::int64_t chunkLength, const VadStreamState& state,
                                  const VadState& modelState, const VadSegmentationConfig& config,
                                  bool returnSeconds, int timeResolution) const;

    // The chunk as the model sees it: exactly 4,096 samples, a longer chunk cut,
    // a shorter one padded with its last sample (zeros when empty).
    static std::vector<float> normalizedChunk(std::span<const float> chunk);

private:
    struct ModelOutput {
        float probability;
        std::vector<float> hidden;
        std::vector<float> cell;
    };
    ModelOutput runModel(std::span<const float> chunk, const VadState& state, const platform::ml::Model& model);
    float speechThreshold(const VadSegmentationConfig& config) const;

    AppLogger logger_{"VadManager"};
    VadConfig config_;
    AudioConverter audioConverter_;
    ANEMemoryOptimizer memoryOptimizer_;
    mutable std::mutex lock_;
    std::shared_ptr<platform::ml::Model> vadModel_;
};

}  // namespace ombrisonic
