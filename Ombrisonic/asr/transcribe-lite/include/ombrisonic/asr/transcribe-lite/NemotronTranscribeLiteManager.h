#pragma once
// The transcribe-lite batch engine: whole 16 kHz mono buffers to timed words
// through long encoder windows and CTC-head windows with fixed context.
// Calls are serialised: one manager may be used from several threads.

#include "ombrisonic/asr/transcribe-lite/NemotronTranscribeLiteModels.h"
#include "ombrisonic/asr/transcribe-lite/NemotronTranscribeLiteResult.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace ombrisonic {

class AudioMelSpectrogram;

class NemotronTranscribeLiteManager {
public:
    // The tables must hold 400 and 32,896 values (load() guarantees it);
    // others throw ASRError(processingFailed).
    explicit NemotronTranscribeLiteManager(NemotronTranscribeLiteModels models);
    ~NemotronTranscribeLiteManager();

    static std::unique_ptr<NemotronTranscribeLiteManager> load(
        platform::ml::ComputeUnits computeUnits = platform::ml::ComputeUnits::cpuAndNeuralEngine,
        const ProgressHandler& progressHandler = {},
        const std::optional<std::filesystem::path>& modelsDirectory = std::nullopt);

    const NemotronTranscribeLiteModels& models() const { return models_; }

    // Each model once on zeros; the first error is thrown.
    void warmup();
    // At least 320 samples (ASRError(invalidAudioData) otherwise).
    NemotronTranscribeLiteResult transcribe(std::span<const float> samples);
    // Read and converted to 16 kHz mono; converter errors pass through.
    NemotronTranscribeLiteResult transcribe(const std::filesystem::path& audioFile);

    // As transcribe(samples), with the offline eight-slot diarizer run beside
    // it on the same samples; every word gets the slot most active at its
    // start. A transcription error wins (the diarization is cancelled and
    // awaited); a diarization error is thrown after a successful transcription.
    NemotronTranscribeLiteResult transcribeWithSpeakers(
        std::span<const float> samples,
        platform::ml::ComputeUnits diarizerComputeUnits = platform::ml::ComputeUnits::cpuAndNeuralEngine);

    struct DiarizerOutput {
        std::vector<float> probabilities;  // frameCount × 8, one row per 10 ms
        std::size_t frameCount = 0;
        double seconds = 0;  // including the models' loading
    };
    // Loads the offline diarizer from its default cache (downloading what is
    // missing) and runs it on all samples. Thread-safe: touches no manager state.
    static DiarizerOutput runDiarizer(std::span<const float> samples, platform::ml::ComputeUnits computeUnits);

    // Channel-major features, 1280 rows of T values, and T = ceil(F / 8).
    struct Features {
        std::vector<float> values;
        std::size_t frames = 0;
    };
    Features runEncoder(std::span<const float> samples);
    // 2T token ids, one per 40 ms.
    std::vector<std::int32_t> runCtcHead(const Features& features);

private:
    Features runEncoderLocked(std::span<const float> samples);
    std::vector<std::int32_t> runCtcHeadLocked(const Features& features);

    NemotronTranscribeLiteModels models_;
    std::unique_ptr<AudioMelSpectrogram> mel_;  // scratch buffers: used under mutex_ only
    std::mutex mutex_;
};

}  // namespace ombrisonic
