/*
 * Serves model inputs from a dictionary fixed at construction; chain() makes a provider from one
 * output of another, under the name the next model expects.
 */
#include "ombrisonic/foundation/ZeroCopyFeatureProvider.h"

namespace ombrisonic {

using platform::ml::FeatureDictionary;
using platform::ml::FeatureProvider;
using platform::ml::FeatureValue;

ZeroCopyFeatureProvider::ZeroCopyFeatureProvider(FeatureDictionary features) : features_(std::move(features)) {}

std::set<std::string> ZeroCopyFeatureProvider::featureNames() const {
    std::set<std::string> names;
    for (const auto& entry : features_) names.insert(entry.first);
    return names;
}

std::optional<FeatureValue> ZeroCopyFeatureProvider::featureValue(const std::string& name) const {
    auto it = features_.find(name);
    // An unknown name is an ordinary answer, not an error; chain() relies on the same convention
    // in its source.
    if (it == features_.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<ZeroCopyFeatureProvider> ZeroCopyFeatureProvider::chain(const FeatureProvider& from,
                                                                        const std::string& outputName,
                                                                        const std::string& inputName) {
    auto value = from.featureValue(outputName);
    // Null when the source has no such output, so callers must check before use.
    if (!value) return nullptr;
    // The new provider holds this single feature; the source's other outputs are not carried over.
    return std::make_shared<ZeroCopyFeatureProvider>(FeatureDictionary{{inputName, *value}});
}

}  // namespace ombrisonic
