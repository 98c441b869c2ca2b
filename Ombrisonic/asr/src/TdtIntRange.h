#pragma once
// Shapes as the decoder's error messages write them.

#include <cstdint>
#include <string>
#include <vector>

namespace ombrisonic::tdt {

// "[1, 1024, 188]".
inline std::string shapeText(const std::vector<std::int64_t>& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(shape[i]);
    }
    return text + "]";
}

inline bool fitsInt32(std::int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

}  // namespace ombrisonic::tdt
