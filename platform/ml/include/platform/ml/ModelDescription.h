#pragma once
// What a loaded model takes and gives: features, shapes, constraints, metadata.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ml/DataType.h"

namespace platform::ml {

// Sizes location ... location + length - 1.
struct SizeRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    std::int64_t upperBound() const noexcept { return location + length - 1; }
    bool operator==(const SizeRange&) const = default;
};

// Shapes a multi-array input accepts beyond its declared shape, read from the
// model metadata key "shape.<input>": {"enumerated": [[1,128,3500], ...]} or
// {"range": [[min,max], ...]} with one [min,max] per dimension.
struct ShapeConstraint {
    enum class Type { unspecified, enumerated, range };

    Type type = Type::unspecified;
    std::vector<std::vector<std::int64_t>> enumeratedShapes;  // enumerated only
    std::vector<SizeRange> sizeRanges;                        // range only, one per dimension

    // Range of dimension i: sizeRanges[i] for a range constraint; for an
    // enumerated one, the smallest to the largest size the shapes give it.
    // Throws std::out_of_range for a dimension the constraint lacks.
    SizeRange sizeRangeForDimension(std::size_t dimension) const;
    // True when the shape satisfies the constraint (always for unspecified).
    bool allows(const std::vector<std::int64_t>& shape) const;
};

struct FeatureDescription {
    std::string name;
    DataType dataType = DataType::float32;
    // Declared shape; -1 marks a symbolic (unknown) dimension.
    std::vector<std::int64_t> shape;
    ShapeConstraint shapeConstraint;
};

// Inputs and outputs exclude the state tensors: a state S (input "state_in.S",
// output "state_out.S") appears once, under S, in the state descriptions.
struct ModelDescription {
    std::vector<std::string> inputNames;   // in model order
    std::vector<std::string> outputNames;  // in model order
    std::map<std::string, FeatureDescription> inputDescriptionsByName;
    std::map<std::string, FeatureDescription> outputDescriptionsByName;
    std::map<std::string, FeatureDescription> stateDescriptionsByName;
    // The model's custom metadata map (including any "shape.*" entries).
    std::map<std::string, std::string> creatorDefinedMetadata;

    bool isStateful() const noexcept { return !stateDescriptionsByName.empty(); }
};

}  // namespace platform::ml
