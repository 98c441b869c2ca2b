#pragma once
// The compiled models of one small pack, run for one speaking session: a
// stateful multi-function model ("prefill", then "generate" with a separate
// Mimi decoder, or the fused "generate_decode") whose key/value cache (and,
// fused, the Mimi decoder's own buffers) live as float16 in one double-
// buffered model state, plus the decoder's convolution tensors, which ping-
// pong between two preallocated sets. No text handling and no end-of-speech
// decisions: those are the session's. Thread-safe: every operation runs under
// the engine's lock; an engine belongs to one session.

#include "ombrisonic/tts/pockettts-small/PocketTtsSmallConstants.h"
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallModel.h"
#include "ombrisonic/tts/pockettts/PocketTtsStateEngine.h"
#include "platform/ml/ComputeUnits.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelState.h"
#include "platform/ml/PreparedPrediction.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {

// The loaded functions of a pack for one Mimi path. Shared, read-only.
struct PocketTtsSmallModels {
    PocketTtsSmallMimiPrecision mimiPrecision = PocketTtsSmallMimiPrecision::fp32;
    std::shared_ptr<platform::ml::Model> prefill;
    std::shared_ptr<platform::ml::Model> generate;        // fp32 only
    std::shared_ptr<platform::ml::Model> generateDecode;  // fp16Fused only
    std::shared_ptr<platform::ml::Model> mimiDecoder;     // fp32 only, always on the CPU
    std::shared_ptr<platform::ml::Model> stateSource;     // generate or generateDecode

    // "pocket_state.prefill" and the per-frame functions of the pack folder.
    // Throws PocketTTSError::modelNotFound for a missing model file, and the
    // runtime's ModelError unchanged.
    static PocketTtsSmallModels load(const std::filesystem::path& packDirectory, platform::ml::ComputeUnits units,
                                     PocketTtsSmallMimiPrecision precision);
};

class PocketTtsSmallEngine {
public:
    using Fp16Snapshot = PocketTtsStateEngine::Fp16Snapshot;
    using Words = std::vector<std::vector<std::uint16_t>>;

    // Model-contract problems; what() is "PocketTTS small: ...".
    class EngineError : public std::runtime_error {
    public:
        enum class Case {
            missingOutput,
            stateBufferMismatch,
            unsupportedStateLayout,
            perFrameModelMissing,
            unexpectedInput,
            outputShapeMismatch,
            phaseOutOfRange,
        };
        static EngineError missingOutput(const std::string& name);
        static EngineError stateBufferMismatch(const std::string& name, std::int64_t expected, std::int64_t actual);
        static EngineError unsupportedStateLayout(const std::string& name);
        static EngineError perFrameModelMissing(PocketTtsSmallMimiPrecision precision);
        static EngineError unexpectedInput(const std::string& name);
        static EngineError outputShapeMismatch(const std::string& name, std::int64_t expected, std::int64_t actual);
        static EngineError phaseOutOfRange(std::int64_t phase, std::int64_t phases);

        Case errorCase() const noexcept { return case_; }
        std::string errorDescription() const { return what(); }

    private:
        EngineError(Case errorCase, const std::string& message);
        Case case_;
    };

    struct StepResult {
        std::vector<float> latent;  // ldim values
        float eosScore = 0;
        std::vector<float> audio;  // frameSize samples
    };

    // Validates the set (fp32: the decoder's features) and makes the state.
    // Throws EngineError, PocketTTSError::processingFailed for sizes that do
    // not fit, or the runtime's error.
    PocketTtsSmallEngine(PocketTtsSmallModels models, std::shared_ptr<const PocketTtsSmallConstants> constants);
    ~PocketTtsSmallEngine();
    PocketTtsSmallEngine(const PocketTtsSmallEngine&) = delete;
    PocketTtsSmallEngine& operator=(const PocketTtsSmallEngine&) = delete;

    // A snapshot voice in half precision, padded (or cut) to the cache; the
    // engine's state is not touched. Throws PocketTTSError::processingFailed
    // for a layer count or a prompt that does not fit.
    Fp16Snapshot voiceSnapshot(const PocketTtsSmallVoice& voice) const;
    // Every cache zero, position 0.
    void resetKVCache();
    // A copy of every key/value cache tensor and the position.
    Fp16Snapshot snapshot();
    // Writes layer i's tensors from the i-th buffers, then takes the position;
    // the first failure stops (earlier layers stay written, position kept).
    void restoreSnapshot(const Words& kBuffers, const Words& vBuffers, float position);
    void restoreSnapshot(const Fp16Snapshot& snapshot) {
        restoreSnapshot(snapshot.kBuffers, snapshot.vBuffers, snapshot.position);
    }
    // The Mimi decoder starts afresh (its state buffers and convolution
    // tensors zero, frame counter 0); the key/value cache is untouched.
    void resetMimi();
    // Prefills count rows of dModel floats in windows of cond_prefill_t_max.
    // Nothing runs when they do not fit the cache.
    void condition(std::span<const float> rows, std::int64_t count);
    // One frame: sequence and initial latent (padded with zeros or cut to
    // ldim) in; latent, end-of-speech score and audio out.
    StepResult step(std::span<const float> sequence, std::span<const float> initialLatent);

    float position() const;
    std::int64_t mimiFrame() const;
    const PocketTtsSmallModels& models() const noexcept { return models_; }
    // Convolution tensor names in the order they are collected.
    const std::vector<std::string>& convNames() const noexcept { return convNames_; }

private:
    struct ConvTensor {
        std::array<std::shared_ptr<platform::ml::MultiArray>, 2> arrays;  // float32, the input's shape
    };
    struct FrameRun {
        std::optional<platform::ml::PreparedPrediction> run;
        std::size_t latent = 0;
        std::size_t eos = 0;
        std::size_t audio = 0;
    };

    std::int64_t currentPosition() const;
    void writeStateBuffer(const std::string& name, std::span<const std::uint16_t> words);
    std::vector<std::uint16_t> readStateBuffer(const std::string& name);
    void zeroConvState();
    platform::ml::FeatureDictionary convInputs(int set) const;
    platform::ml::PredictionOptions convBackings(const platform::ml::Model& model, int set) const;
    std::size_t requiredOutput(const platform::ml::PreparedPrediction& run, const std::string& name) const;
    FrameRun& fusedRun(int set);
    FrameRun& generateRun();
    FrameRun& decodeRun(int set);
    platform::ml::PreparedPrediction& prefillRun();

    const std::shared_ptr<const PocketTtsSmallConstants> constants_;
    const PocketTtsSmallModels models_;
    std::int64_t kvBufferSize_ = 0;
    std::map<std::string, std::vector<std::int64_t>> convSpec_;
    std::vector<std::string> convNames_;

    mutable std::mutex mutex_;
    std::unique_ptr<platform::ml::ModelState> state_;
    float position_ = 0;
    std::int64_t mimiFrame_ = 0;
    std::vector<ConvTensor> conv_;  // in convNames_ order
    int convLive_ = 0;              // the set that holds the current convolution state

    // Input arrays the prepared runs read; filled before each run.
    std::shared_ptr<platform::ml::MultiArray> sequence_;
    std::shared_ptr<platform::ml::MultiArray> latentInit_;
    std::shared_ptr<platform::ml::MultiArray> stepPosition_;
    std::shared_ptr<platform::ml::MultiArray> phase_;
    std::shared_ptr<platform::ml::MultiArray> latent_;
    std::shared_ptr<platform::ml::MultiArray> conditioning_;
    std::shared_ptr<platform::ml::MultiArray> validLen_;
    std::shared_ptr<platform::ml::MultiArray> prefillPosition_;

    // Bound on first use, after everything they read; released first.
    std::optional<platform::ml::PreparedPrediction> prefill_;
    std::size_t newPosition_ = platform::ml::PreparedPrediction::npos;
    std::array<FrameRun, 2> fused_;
    FrameRun generate_;
    std::array<FrameRun, 2> decode_;
};

}  // namespace ombrisonic
