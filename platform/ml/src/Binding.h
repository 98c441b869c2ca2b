#pragma once
// Internal: one prediction's inputs and outputs bound to the runtime. Made
// once and run once (Model::prediction) or many times (PreparedPrediction):
// running reads the bound arrays' current contents, so nothing is looked up
// by name and nothing is allocated per run for dense, fixed-shape features.

#include <onnxruntime_cxx_api.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "ModelImpl.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/ModelState.h"
#include "platform/ml/PredictionOptions.h"

namespace platform::ml::detail {

class Binding {
public:
    // What an output without a backing is bound to: the runtime's own buffer
    // (a new one each run) or an array this binding owns (fixed shapes only).
    enum class Unbacked { runtimeAllocated, owned };

    // Checks everything Model::prediction checks (same ModelError codes).
    // The model, the state and every bound array must outlive the binding.
    Binding(const Model::Impl& model, const FeatureProvider& input, const PredictionOptions& options,
            ModelState* state, Unbacked unbacked);

    // Packs strided inputs, runs, fills the backings and, on success only,
    // swaps each state's live and spare arrays. ModelError(runtimeFailure or
    // wrongShape) on failure.
    void run();

    // Port index of a non-state output, or npos.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t outputIndex(std::string_view feature) const noexcept;
    std::size_t outputCount() const noexcept { return outputs_.size(); }
    // The array holding output port i after the last run (null for a state
    // output, or before the first run for a runtime-allocated one).
    const std::shared_ptr<MultiArray>& output(std::size_t port) const noexcept { return outputs_[port].array; }
    // Every non-state output by name.
    FeatureDictionary results() const;

private:
    struct Input {
        std::shared_ptr<MultiArray> array;
        std::vector<std::byte> packed;  // dense copy of a strided input
        ModelState::Buffers* state = nullptr;
        Ort::Value values[2] = {Ort::Value{nullptr}, Ort::Value{nullptr}};  // [live index] for a state
    };
    struct Output {
        enum class Kind { inPlace, runtime, state };
        Kind kind = Kind::runtime;
        std::shared_ptr<MultiArray> array;    // what the caller reads
        std::shared_ptr<MultiArray> backing;  // filled from the runtime's buffer after the run
        ModelState::Buffers* state = nullptr;
        Ort::Value values[2] = {Ort::Value{nullptr}, Ort::Value{nullptr}};
    };

    Ort::Value tensorOver(void* data, const MultiArray& array) const;

    const Model::Impl* model_;
    std::vector<Input> inputs_;
    std::vector<Output> outputs_;
    std::vector<const OrtValue*> inputValues_;
    std::vector<OrtValue*> outputValues_;
};

}  // namespace platform::ml::detail
