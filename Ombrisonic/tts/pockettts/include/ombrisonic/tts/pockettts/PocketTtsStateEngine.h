#pragma once
// The stateful PocketTTS transformer: one two-function model ("prefill" and
// "generate") whose key and value caches live in a model state. The engine
// owns that state, feeds conditioning rows, runs generation steps and copies
// the caches out and back in as half-precision snapshots. Thread-safe: every
// operation runs under the engine's lock, so predictions never overlap.

#include "ombrisonic/tts/pockettts/PocketTtsVoiceData.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelState.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ombrisonic {

struct PocketTtsStateModels {
    std::shared_ptr<platform::ml::Model> prefill;
    std::shared_ptr<platform::ml::Model> generate;
};

class PocketTtsStateEngine {
public:
    // Caches as IEEE 754 half-precision bit patterns, one buffer per layer.
    struct Fp16Snapshot {
        std::vector<std::vector<std::uint16_t>> kBuffers;
        std::vector<std::vector<std::uint16_t>> vBuffers;
        float position = 0;
    };

    class StateError : public std::runtime_error {
    public:
        enum class Kind { stateBufferMismatch, unsupportedStateLayout, missingOutput };
        static StateError stateBufferMismatch(const std::string& name, std::int64_t expected, std::int64_t actual);
        static StateError unsupportedStateLayout(const std::string& name);
        static StateError missingOutput(const std::string& name);

        Kind kind() const noexcept { return kind_; }
        // The state array or output concerned.
        const std::string& name() const noexcept { return name_; }
        // stateBufferMismatch: the buffer's count and the state array's count.
        std::int64_t expected() const noexcept { return expected_; }
        std::int64_t actual() const noexcept { return actual_; }

    private:
        StateError(Kind kind, std::string name, std::int64_t expected, std::int64_t actual);
        Kind kind_;
        std::string name_;
        std::int64_t expected_;
        std::int64_t actual_;
    };

    // Elements of one cache array: 512 positions of 1,024 values.
    static constexpr std::int64_t cacheElements = 512 * 1024;

    // The state comes from the generate function and serves both.
    PocketTtsStateEngine(PocketTtsStateModels models, std::int64_t layers);

    // Writes k_cache<i> then v_cache<i> per layer, then takes the position.
    // A failure stops at the failing array; the position is kept.
    void restore(const std::vector<std::vector<std::uint16_t>>& kBuffers,
                 const std::vector<std::vector<std::uint16_t>>& vBuffers, float position);
    void restore(const Fp16Snapshot& snapshot) { restore(snapshot.kBuffers, snapshot.vBuffers, snapshot.position); }
    // All caches zero, position 0.
    void reset();
    Fp16Snapshot snapshot();
    // count rows of 1,024 floats, in blocks of up to 256 rows per prediction.
    void prefill(std::span<const float> conditioning, std::int64_t count);
    // One step: (latent of 32 floats, end-of-speech logit).
    std::pair<std::vector<float>, float> generate(std::span<const float> sequence, std::span<const float> initialLatent);

    float position() const;
    std::int64_t layers() const noexcept { return layers_; }

    // A voice's float32 cache snapshot in half precision; throws
    // PocketTTSError::processingFailed on a layer count, length or size mismatch.
    static Fp16Snapshot makeFp16Snapshot(const std::vector<PocketTtsVoiceCacheSnapshot::LayerCache>& layers,
                                         std::int64_t cacheSeqLen, std::int64_t modelLayers);

private:
    void writeState(const std::string& name, std::span<const std::uint16_t> buffer);
    std::vector<std::uint16_t> readState(const std::string& name);
    std::int64_t currentPosition() const;

    const PocketTtsStateModels models_;
    const std::int64_t layers_;
    mutable std::mutex mutex_;
    std::unique_ptr<platform::ml::ModelState> state_;
    float position_ = 0;
};

}  // namespace ombrisonic
