#pragma once
// The steps both Chatterbox synthesizers share: the prefill cache moved into
// the decode state, the flow and vocoder calls, and the stage clock.

#include "ombrisonic/tts/chatterbox/ChatterboxTables.h"
#include "ombrisonic/tts/frontend/SplitMix64.h"

#include "platform/ml/ML.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace ombrisonic::chatterbox_steps {

// Seconds since construction.
class StageClock {
public:
    StageClock() : start_(std::chrono::steady_clock::now()) {}
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// Layer l of the prefill's "kv_k" and "kv_v" (blocks of blockCount values,
// layer-major) into the state's "kv_k_<l>" and "kv_v_<l>" as half floats,
// one layer at a time, with no float copy of the whole cache.
void copyCacheIntoState(const platform::ml::MultiArray& keys, const platform::ml::MultiArray& values,
                        std::int64_t layers, std::int64_t blockCount, platform::ml::ModelState& state);

// A zero-filled float32 or int32 input.
std::shared_ptr<platform::ml::MultiArray> floatInput(std::vector<std::int64_t> shape);
std::shared_ptr<platform::ml::MultiArray> intInput(std::vector<std::int64_t> shape);
std::shared_ptr<platform::ml::MultiArray> scalarInput(std::int64_t value);

// The flow over the voice's prompt tokens followed by tokens; Gaussian noise in
// the first 2T frames of each channel. Returns the "mel" output.
std::shared_ptr<platform::ml::MultiArray> runFlow(const platform::ml::Model& flow, const ChatterboxTables::Vurer& voice,
                                                  const std::vector<std::int64_t>& tokens, std::int64_t tokenBucket,
                                                  std::int64_t frameBucket, SplitMix64& generator);

// The vocoder over the F mel frames after the voice prompt's 2P, then the first
// F x 480 samples, silenced and faded in at the start.
std::vector<float> runVocoder(const platform::ml::Model& vocoder, const platform::ml::MultiArray& flowMel,
                              std::int64_t frames, std::int64_t promptTokens, std::int64_t frameBucket,
                              std::int64_t harmonics, SplitMix64& generator);

}  // namespace ombrisonic::chatterbox_steps
