/*
 * Builds a Binding once from model, input and options, then lets the caller run it repeatedly and
 * look up outputs by name or index.
 */
#include "platform/ml/PreparedPrediction.h"

#include "Binding.h"

namespace platform::ml {

PreparedPrediction::PreparedPrediction(const Model& model, const FeatureProvider& input,
                                       const PredictionOptions& options)
    : binding_(std::make_unique<detail::Binding>(*model.impl_, input, options, nullptr,
                                                 detail::Binding::Unbacked::owned)) {}

PreparedPrediction::PreparedPrediction(const Model& model, const FeatureProvider& input, ModelState& state,
                                       const PredictionOptions& options)
    : binding_(std::make_unique<detail::Binding>(*model.impl_, input, options, &state,
                                                 detail::Binding::Unbacked::owned)) {}

// Defaulted here because unique_ptr needs the complete Binding type to destroy it.
PreparedPrediction::~PreparedPrediction() = default;
// A moved-from object has no binding, so it must not be run or queried.
PreparedPrediction::PreparedPrediction(PreparedPrediction&&) noexcept = default;
PreparedPrediction& PreparedPrediction::operator=(PreparedPrediction&&) noexcept = default;

void PreparedPrediction::run() { binding_->run(); }

std::size_t PreparedPrediction::outputIndex(std::string_view name) const noexcept {
    const std::size_t index = binding_->outputIndex(name);
    return index == detail::Binding::npos ? npos : index;
}

const std::shared_ptr<MultiArray>& PreparedPrediction::output(std::size_t index) const noexcept {
    // Returning a reference needs an object that outlives the call. An unknown name's npos can
    // thus be passed straight in and yields a null pointer.
    static const std::shared_ptr<MultiArray> none;
    if (index == npos || index >= binding_->outputCount()) return none;
    return binding_->output(index);
}

}  // namespace platform::ml
