/*
 * Holds two arrays for each state in use and hands out the live one. A pair is created on the
 * first request that reaches buffersFor and reused afterwards. The declared names are therefore
 * known before any array memory is allocated.
 */
#include "platform/ml/ModelState.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/ml/ModelError.h"

namespace platform::ml {

ModelState::ModelState(std::string modelName, std::map<std::string, FeatureDescription> declared)
    : modelName_(std::move(modelName)), declared_(std::move(declared)) {}

std::vector<std::string> ModelState::stateNames() const {
    std::vector<std::string> names;
    for (const auto& entry : declared_) names.push_back(entry.first);
    return names;
}

std::shared_ptr<MultiArray> ModelState::multiArrayForState(const std::string& name) {
    auto it = declared_.find(name);
    if (it == declared_.end()) {
        throw ModelError(ModelError::Code::unknownState,
                         fmt::format("Model '{}' has no state '{}'", modelName_, name));
    }
    const Buffers& buffers = buffersFor(it->second, modelName_);
    return buffers.arrays[buffers.live];
}

ModelState::Buffers& ModelState::buffersFor(const FeatureDescription& description, const std::string& modelName) {
    if (auto it = buffers_.find(description.name); it != buffers_.end()) return it->second;
    // A negative size stands for a symbolic dimension. MultiArray would reject it too, but only
    // here can the message name the model and the state.
    if (std::any_of(description.shape.begin(), description.shape.end(), [](std::int64_t d) { return d < 0; })) {
        throw ModelError(ModelError::Code::invalidArray,
                         fmt::format("Model '{}': state '{}' has a symbolic dimension and cannot start as zeros",
                                     modelName, description.name));
    }
    Buffers buffers;
    // Both arrays start as zeros, since this MultiArray constructor clears its memory.
    buffers.arrays[0] = std::make_shared<MultiArray>(description.shape, description.dataType);
    buffers.arrays[1] = std::make_shared<MultiArray>(description.shape, description.dataType);
    // Keeps an existing declaration; otherwise adds one, so stateNames() lists the state from now
    // on.
    declared_.try_emplace(description.name, description);
    return buffers_.emplace(description.name, std::move(buffers)).first->second;
}

}  // namespace platform::ml
