/*
 * Serves model inputs from a dictionary fixed at construction, and builds such dictionaries in two
 * ways. chain() passes one model's output on as another's input beside further features, and
 * batchProvider() pairs waveforms with masks.
 */
#include <algorithm>

#include "ombrisonic/foundation/ZeroCopyFeatureProvider.h"

namespace ombrisonic {

using platform::ml::FeatureDictionary;
using platform::ml::FeatureProvider;
using platform::ml::FeatureValue;
using platform::ml::MultiArray;

ZeroCopyDiarizerFeatureProvider::ZeroCopyDiarizerFeatureProvider(FeatureDictionary features)
    : features_(std::move(features)) {}

std::set<std::string> ZeroCopyDiarizerFeatureProvider::featureNames() const {
    std::set<std::string> names;
    for (const auto& entry : features_) names.insert(entry.first);
    return names;
}

std::optional<FeatureValue> ZeroCopyDiarizerFeatureProvider::featureValue(const std::string& name) const {
    auto it = features_.find(name);
    if (it == features_.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<ZeroCopyDiarizerFeatureProvider> ZeroCopyDiarizerFeatureProvider::chain(
    const FeatureProvider& from, const std::string& outputName, const std::string& inputName,
    FeatureDictionary additionalFeatures) {
    auto value = from.featureValue(outputName);
    // A missing output gives a null pointer, not an exception, so callers must test the result.
    if (!value) return nullptr;
    // The chained value wins over an additional feature already under inputName.
    additionalFeatures.insert_or_assign(inputName, *value);
    return std::make_shared<ZeroCopyDiarizerFeatureProvider>(std::move(additionalFeatures));
}

std::vector<std::shared_ptr<ZeroCopyDiarizerFeatureProvider>> ZeroCopyDiarizerFeatureProvider::batchProvider(
    const std::vector<std::shared_ptr<MultiArray>>& waveforms, const std::vector<std::shared_ptr<MultiArray>>& masks) {
    std::vector<std::shared_ptr<ZeroCopyDiarizerFeatureProvider>> providers;
    // Pairs go by index and the longer list's rest is dropped: three waveforms and two masks give
    // two providers, and an empty list gives none.
    const std::size_t n = std::min(waveforms.size(), masks.size());
    for (std::size_t i = 0; i < n; ++i) {
        providers.push_back(std::make_shared<ZeroCopyDiarizerFeatureProvider>(
            FeatureDictionary{{"waveform", waveforms[i]}, {"mask", masks[i]}}));
    }
    return providers;
}

}  // namespace ombrisonic
