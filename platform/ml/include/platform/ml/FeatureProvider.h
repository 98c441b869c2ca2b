#pragma once
// Named feature values handed to and returned from predictions.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/ml/MultiArray.h"

namespace platform::ml {

// One feature: a shared multi-array. Copying a FeatureValue shares the array.
class FeatureValue {
public:
    // Implicit so that {{"mel", array}} builds a dictionary.
    // Throws ModelError(invalidArray) for a null array.
    FeatureValue(std::shared_ptr<MultiArray> array);  // NOLINT(google-explicit-constructor)

    const std::shared_ptr<MultiArray>& multiArrayValue() const noexcept { return array_; }

private:
    std::shared_ptr<MultiArray> array_;
};

// A source of features by name. Implementations are immutable after creation,
// so they may be read from several threads.
class FeatureProvider {
public:
    virtual ~FeatureProvider() = default;
    virtual std::set<std::string> featureNames() const = 0;
    // Absent for a name the provider does not have.
    virtual std::optional<FeatureValue> featureValue(const std::string& name) const = 0;

    // The named array, or null when absent.
    std::shared_ptr<MultiArray> multiArrayValue(const std::string& name) const;
};

using FeatureDictionary = std::map<std::string, FeatureValue>;

// A provider over a name -> value map; also what predictions return.
class DictionaryFeatureProvider : public FeatureProvider {
public:
    DictionaryFeatureProvider() = default;
    explicit DictionaryFeatureProvider(FeatureDictionary features) : features_(std::move(features)) {}

    std::set<std::string> featureNames() const override;
    std::optional<FeatureValue> featureValue(const std::string& name) const override;

    const FeatureDictionary& features() const noexcept { return features_; }

private:
    FeatureDictionary features_;
};

}  // namespace platform::ml
