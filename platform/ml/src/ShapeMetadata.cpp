/*
 * Turns the JSON text of a shape entry into a ShapeConstraint. The text is parsed, must hold
 * exactly one key, and that key selects how the lists are read. Malformed JSON and broken rules
 * both surface as std::invalid_argument, so a caller has one exception type to handle.
 */
#include "ShapeMetadata.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

namespace platform::ml::detail {

std::string shapeMetadataKey(const std::string& inputName) { return "shape." + inputName; }

namespace {

// Lets negative numbers through, because -1 is meaningful as a range maximum; each caller checks
// the signs itself.
std::vector<std::int64_t> readDims(const nlohmann::json& list) {
    if (!list.is_array() || list.empty()) throw std::invalid_argument("a shape must be a non-empty list");
    std::vector<std::int64_t> dims;
    for (const auto& d : list) {
        if (!d.is_number_integer()) throw std::invalid_argument("dimensions must be integers");
        dims.push_back(d.get<std::int64_t>());
    }
    return dims;
}

}  // namespace

ShapeConstraint parseShapeConstraint(const std::string& json) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& e) {
        throw std::invalid_argument(std::string("not JSON: ") + e.what());
    }
    // Requiring a single key rules out an entry that gives both forms at once.
    if (!root.is_object() || root.size() != 1) {
        throw std::invalid_argument("expected an object with one key, \"enumerated\" or \"range\"");
    }
    ShapeConstraint constraint;
    if (auto it = root.find("enumerated"); it != root.end()) {
        if (!it->is_array() || it->empty()) throw std::invalid_argument("\"enumerated\" must list shapes");
        constraint.type = ShapeConstraint::Type::enumerated;
        for (const auto& shape : *it) {
            auto dims = readDims(shape);
            for (auto d : dims) {
                if (d < 0) throw std::invalid_argument("enumerated sizes must be >= 0");
            }
            // Comparing with the first shape is enough to keep all of them at one rank.
            if (!constraint.enumeratedShapes.empty() && dims.size() != constraint.enumeratedShapes[0].size()) {
                throw std::invalid_argument("enumerated shapes differ in rank");
            }
            constraint.enumeratedShapes.push_back(std::move(dims));
        }
    } else if (auto range = root.find("range"); range != root.end()) {
        if (!range->is_array() || range->empty()) throw std::invalid_argument("\"range\" must list [min, max] pairs");
        constraint.type = ShapeConstraint::Type::range;
        for (const auto& pair : *range) {
            auto bounds = readDims(pair);
            if (bounds.size() != 2) throw std::invalid_argument("each range must be [min, max]");
            const std::int64_t lo = bounds[0];
            const std::int64_t hi = bounds[1];
            // The -1 marker must be excluded before comparing, or each unbounded range would count
            // as reversed.
            if (lo < 0 || (hi != -1 && hi < lo)) throw std::invalid_argument("a range needs 0 <= min <= max");
            // The length counts both ends: [1, 512] gives {1, 512} and [16, 32] gives {16, 17}.
            // For an unbounded range, max - lo keeps lo + length at the int64 maximum, where
            // adding one more would overflow.
            const std::int64_t length =
                hi == -1 ? std::numeric_limits<std::int64_t>::max() - lo : hi - lo + 1;
            constraint.sizeRanges.push_back(SizeRange{lo, length});
        }
    } else {
        throw std::invalid_argument("expected the key \"enumerated\" or \"range\"");
    }
    return constraint;
}

}  // namespace platform::ml::detail
