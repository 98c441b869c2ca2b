#pragma once
// A loaded model: description plus prediction.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ml/FeatureProvider.h"
#include "platform/ml/ModelConfiguration.h"
#include "platform/ml/ModelDescription.h"
#include "platform/ml/ModelState.h"
#include "platform/ml/PredictionOptions.h"

namespace platform::ml {

namespace detail {
class Binding;
}

// Calls of the runtime's run entry and the time spent inside them, summed
// over every prediction of one model since load or the last reset.
struct ModelRunStatistics {
    std::uint64_t calls = 0;
    std::chrono::nanoseconds time{0};
};

// Thread-safe: a loaded model is read-only and may run predictions from
// several threads at once (each with its own ModelState and backings).
class Model {
public:
    // path is the model file "Name.onnx"; "Name.mlmodelc" and "Name.mlpackage"
    // name the same file. With configuration.functionName F the file loaded is
    // "Name.F.onnx". Throws ModelError(fileNotFound) for a missing or empty file,
    // ModelError(loadFailed) for one the runtime cannot load or whose features
    // are not multi-arrays of the five data types.
    static std::shared_ptr<Model> load(const std::filesystem::path& path,
                                       const ModelConfiguration& configuration = {});

    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // The file actually loaded.
    const std::filesystem::path& path() const noexcept;
    // "Name" or "Name.F", used in messages.
    const std::string& name() const noexcept;
    const ModelConfiguration& configuration() const noexcept;
    const ModelDescription& modelDescription() const noexcept;

    // Runs the model once. Every declared input must be given with its element
    // type and a shape that fits; inputs with padded strides are packed. The
    // result holds every output (the backing array for a backed output).
    // Throws ModelError: unknownInput, missingInput, wrongShape,
    // wrongElementType, missingState (a stateful model), runtimeFailure.
    DictionaryFeatureProvider prediction(const FeatureProvider& input,
                                         const PredictionOptions& options = {}) const;
    // The same for a stateful model: states feed "state_in.S" and take
    // "state_out.S" afterwards. A failed prediction leaves the state unchanged.
    DictionaryFeatureProvider prediction(const FeatureProvider& input, ModelState& state,
                                         const PredictionOptions& options = {}) const;

    // The same file and configuration in a session of its own (loaded again;
    // own run statistics). Predictions from several threads on one session
    // queue on that session's allocator lock, so a thread that runs a small
    // model thousands of times a second gets its own session.
    std::shared_ptr<Model> withOwnSession() const;

    // A fresh state for this model's states (zeros at first use).
    std::unique_ptr<ModelState> makeState() const;

    // Time inside the runtime, so a caller can tell its own cost from the
    // model's. Counted from every thread; reading and resetting are lock-free.
    ModelRunStatistics runStatistics() const noexcept;
    void resetRunStatistics() const noexcept;

private:
    friend class PreparedPrediction;
    friend class detail::Binding;
    struct Impl;
    explicit Model(std::unique_ptr<Impl> impl);
    DictionaryFeatureProvider run(const FeatureProvider& input, ModelState* state,
                                  const PredictionOptions& options) const;

    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ml
