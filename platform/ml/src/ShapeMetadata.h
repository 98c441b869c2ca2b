#pragma once
// Reads the "shape.<input>" metadata entries into shape constraints.

#include <string>

#include "platform/ml/ModelDescription.h"

namespace platform::ml::detail {

// Metadata key of an input's constraint.
std::string shapeMetadataKey(const std::string& inputName);

// Parses {"enumerated": [[...], ...]} or {"range": [[min,max], ...]}; a max
// of -1 means unbounded. Throws std::invalid_argument with the reason.
ShapeConstraint parseShapeConstraint(const std::string& json);

}  // namespace platform::ml::detail
