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
namespace detail {
class Binding;
}

// Made by Model::makeState. One state may serve several functions of one
// multi-function model when their states agree in name, type and shape.
// Each state is double-buffered: a prediction reads the live array, writes
// "state_out.S" straight into the spare one and swaps the two when it
// succeeds, so nothing is copied per step and a failed prediction leaves the
// state as it was.
// Not synchronised: use a state from one prediction at a time.
class ModelState {
public:
    // State names declared by the model that made this state.
    std::vector<std::string> stateNames() const;

    // The live array of state S, zero-filled from its declared shape on first
    // use. Reads and writes go straight to the state until the next successful
    // prediction, which makes the other array of the pair live: ask again
    // after each prediction. Throws ModelError(unknownState), or
    // ModelError(invalidArray) when the declared shape has a symbolic dimension.
    std::shared_ptr<MultiArray> multiArrayForState(const std::string& name);

private:
    friend class Model;
    friend class detail::Binding;

    // The two arrays of one state; arrays[live] holds its value.
    struct Buffers {
        std::shared_ptr<MultiArray> arrays[2];
        int live = 0;
    };

    ModelState(std::string modelName, std::map<std::string, FeatureDescription> declared);
    // Used by predictions: the buffers for a description, created when missing.
    Buffers& buffersFor(const FeatureDescription& description, const std::string& modelName);

    std::string modelName_;
    std::map<std::string, FeatureDescription> declared_;
    std::map<std::string, Buffers> buffers_;
};

}  // namespace platform::ml
