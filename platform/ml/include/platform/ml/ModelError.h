#pragma once
// The one error type of platform/ml. Messages name the model and the feature.

#include <stdexcept>
#include <string>

namespace platform::ml {

class ModelError : public std::runtime_error {
public:
    enum class Code {
        fileNotFound,       // model file (or function file) missing
        loadFailed,         // the file is not a loadable model, or uses unsupported types
        unknownInput,       // a feature name the model does not take
        missingInput,       // a required input was not given
        unknownOutput,      // an output backing for an output the model does not have
        wrongShape,         // shape does not fit the declared shape or constraint
        wrongElementType,   // element type differs from the declared one
        missingState,       // a stateful model was run without a ModelState
        unknownState,       // a state name the state or model does not have
        invalidArray,       // bad shape/strides/pointer, or typed access of the wrong type
        indexOutOfRange,    // element index outside the array
        runtimeFailure,     // the runtime failed while running the model
    };

    ModelError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}

    Code code() const noexcept { return code_; }

private:
    Code code_;
};

}  // namespace platform::ml
