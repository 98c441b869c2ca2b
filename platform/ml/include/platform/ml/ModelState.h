#pragma once
// The state tensors of a stateful model, carried from one prediction to the next.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ml/ModelDescription.h"
#include "platform/ml/MultiArray.h"

namespace platform::ml {

class Model;

// Made by Model::makeState. One state may serve several functions of one
// multi-function model when their states agree in name, type and shape.
// Not synchronised: use a state from one prediction at a time.
class ModelState {
public:
    // State names declared by the model that made this state.
    std::vector<std::string> stateNames() const;

    // The live array of state S, zero-filled from its declared shape on first
    // use. Reads and writes go straight to the state; each prediction copies
    // "state_out.S" into this same array. Throws ModelError(unknownState), or
    // ModelError(invalidArray) when the declared shape has a symbolic dimension.
    std::shared_ptr<MultiArray> multiArrayForState(const std::string& name);

private:
    friend class Model;
    ModelState(std::string modelName, std::map<std::string, FeatureDescription> declared);
    // Used by Model: the array for a description, created when missing.
    std::shared_ptr<MultiArray> arrayFor(const FeatureDescription& description, const std::string& modelName);

    std::string modelName_;
    std::map<std::string, FeatureDescription> declared_;
    std::map<std::string, std::shared_ptr<MultiArray>> arrays_;
};

}  // namespace platform::ml
