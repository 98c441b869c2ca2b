/*
 * Gives access to named features, each holding a shared multi-array, with a dictionary as one
 * source of them.
 */
#include "platform/ml/FeatureProvider.h"

namespace platform::ml {

FeatureValue::FeatureValue(std::shared_ptr<MultiArray> array) : array_(std::move(array)) {
    if (!array_) throw ModelError(ModelError::Code::invalidArray, "Feature value without a multi-array");
}

// Null means the provider has no feature of that name.
std::shared_ptr<MultiArray> FeatureProvider::multiArrayValue(const std::string& name) const {
    auto value = featureValue(name);
    return value ? value->multiArrayValue() : nullptr;
}

std::set<std::string> DictionaryFeatureProvider::featureNames() const {
    std::set<std::string> names;
    for (const auto& entry : features_) names.insert(entry.first);
    return names;
}

// The returned value is a copy that shares its array with the dictionary, so writes to the
// elements show in both.
std::optional<FeatureValue> DictionaryFeatureProvider::featureValue(const std::string& name) const {
    auto it = features_.find(name);
    if (it == features_.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform::ml
