#pragma once
// Feature providers that hand existing feature values to a model without
// copying the arrays. Immutable after creation, so thread-safe to read.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ml/FeatureProvider.h"

namespace ombrisonic {

class ZeroCopyFeatureProvider : public platform::ml::FeatureProvider {
public:
    explicit ZeroCopyFeatureProvider(platform::ml::FeatureDictionary features);

    std::set<std::string> featureNames() const override;
    std::optional<platform::ml::FeatureValue> featureValue(const std::string& name) const override;
    const platform::ml::FeatureDictionary& features() const noexcept { return features_; }

    // A provider whose only feature is from's outputName, renamed inputName
    // (the value shared, not copied); null when from lacks outputName.
    static std::shared_ptr<ZeroCopyFeatureProvider> chain(const platform::ml::FeatureProvider& from,
                                                          const std::string& outputName,
                                                          const std::string& inputName);

private:
    const platform::ml::FeatureDictionary features_;
};

class ZeroCopyDiarizerFeatureProvider : public platform::ml::FeatureProvider {
public:
    explicit ZeroCopyDiarizerFeatureProvider(platform::ml::FeatureDictionary features);

    std::set<std::string> featureNames() const override;
    std::optional<platform::ml::FeatureValue> featureValue(const std::string& name) const override;
    const platform::ml::FeatureDictionary& features() const noexcept { return features_; }

    // additionalFeatures plus from's outputName under inputName (replacing an
    // equal key); null when from lacks outputName.
    static std::shared_ptr<ZeroCopyDiarizerFeatureProvider> chain(const platform::ml::FeatureProvider& from,
                                                                  const std::string& outputName,
                                                                  const std::string& inputName,
                                                                  platform::ml::FeatureDictionary additionalFeatures);

    // One provider with "waveform" and "mask" per index below the shorter list.
    static std::vector<std::shared_ptr<ZeroCopyDiarizerFeatureProvider>> batchProvider(
        const std::vector<std::shared_ptr<platform::ml::MultiArray>>& waveforms,
        const std::vector<std::shared_ptr<platform::ml::MultiArray>>& masks);

private:
    const platform::ml::FeatureDictionary features_;
};

}  // namespace ombrisonic
