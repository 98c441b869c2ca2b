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
    return arrayFor(it->second, modelName_);
}

std::shared_ptr<MultiArray> ModelState::arrayFor(const FeatureDescription& description, const std::string& modelName) {
    if (auto it = arrays_.find(description.name); it != arrays_.end()) return it->second;
    if (std::any_of(description.shape.begin(), description.shape.end(), [](std::int64_t d) { return d < 0; })) {
        throw ModelError(ModelError::Code::invalidArray,
                         fmt::format("Model '{}': state '{}' has a symbolic dimension and cannot start as zeros",
                                     modelName, description.name));
    }
    auto array = std::make_shared<MultiArray>(description.shape, description.dataType);
    declared_.try_emplace(description.name, description);
    arrays_.emplace(description.name, array);
    return array;
}

}  // namespace platform::ml
