#pragma once
// A prediction bound once to fixed arrays and run many times.

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelState.h"
#include "platform/ml/PredictionOptions.h"

namespace platform::ml {

// The runtime's inputs and outputs are prepared when this is made, so run()
// only reads the bound arrays' current contents and writes the outputs: no
// lookup by name and, for dense fixed-shape features, no allocation or copy
// per run. For loops that call a small model many times (a decoder step).
// The model, the bound arrays and the state must outlive it. Outputs without
// a backing get an array of their own when their declared shape is fixed.
// Not synchronised: one caller at a time.
class PreparedPrediction {
public:
    // Checks as Model::prediction does and throws the same ModelError codes.
    // Later writes to the bound arrays' contents are seen by run(); swapping
    // an array for another needs a new PreparedPrediction.
    PreparedPrediction(const Model& model, const FeatureProvider& input, const PredictionOptions& options = {});
    // For a stateful model: each run reads and then swaps the state's arrays.
    PreparedPrediction(const Model& model, const FeatureProvider& input, ModelState& state,
                       const PredictionOptions& options = {});
    ~PreparedPrediction();
    PreparedPrediction(PreparedPrediction&&) noexcept;
    PreparedPrediction& operator=(PreparedPrediction&&) noexcept;

    // Runs the model once. ModelError(runtimeFailure, wrongShape); a failed
    // run leaves the state unchanged.
    void run();

    // Index of a declared output, or npos.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t outputIndex(std::string_view name) const noexcept;
    // The array holding that output after the last run: its backing, an
    // array of this binding's, or (for a shape fixed only at run time) the
    // runtime's buffer of the last run. Null before the first run in that last case.
    const std::shared_ptr<MultiArray>& output(std::size_t index) const noexcept;

private:
    std::unique_ptr<detail::Binding> binding_;
};

}  // namespace platform::ml
