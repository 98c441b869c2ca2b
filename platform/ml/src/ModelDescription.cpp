/*
 * Answers which sizes a shape constraint permits, either as a range for one dimension or as a yes
 * or no for a whole shape.
 */
#include "platform/ml/ModelDescription.h"

#include <algorithm>
#include <stdexcept>

namespace platform::ml {

SizeRange ShapeConstraint::sizeRangeForDimension(std::size_t dimension) const {
    switch (type) {
        case Type::range:
            if (dimension < sizeRanges.size()) return sizeRanges[dimension];
            break;
        case Type::enumerated: {
            std::int64_t lo = 0;
            // While hi is below lo, no shape has supplied this dimension yet. Shapes {1, 80} and
            // {1, 120} give {80, 41} for dimension 1, which also covers sizes such as 100 that
            // allows() refuses.
            std::int64_t hi = -1;
            for (const auto& shape : enumeratedShapes) {
                if (dimension >= shape.size()) continue;
                if (hi < lo) {
                    lo = hi = shape[dimension];
                } else {
                    lo = std::min(lo, shape[dimension]);
                    hi = std::max(hi, shape[dimension]);
                }
            }
            if (hi >= lo) return SizeRange{lo, hi - lo + 1};
            break;
        }
        case Type::unspecified: break;
    }
    // An unspecified constraint ends here too, whatever the dimension.
    throw std::out_of_range("Shape constraint has no dimension " + std::to_string(dimension));
}

bool ShapeConstraint::allows(const std::vector<std::int64_t>& shape) const {
    switch (type) {
        case Type::unspecified: return true;
        case Type::enumerated:
            return std::find(enumeratedShapes.begin(), enumeratedShapes.end(), shape) != enumeratedShapes.end();
        case Type::range:
            if (shape.size() != sizeRanges.size()) return false;
            for (std::size_t i = 0; i < shape.size(); ++i) {
                // Both ends are inclusive, so a size equal to upperBound() passes.
                if (shape[i] < sizeRanges[i].location || shape[i] > sizeRanges[i].upperBound()) return false;
            }
            return true;
    }
    return false;
}

}  // namespace platform::ml
