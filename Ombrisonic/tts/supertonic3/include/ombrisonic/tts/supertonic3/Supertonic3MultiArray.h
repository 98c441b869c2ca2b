#pragma once
// Flat values into and out of model arrays, with the count checked against
// the shape (invalidTensorShape, never a short copy).

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform::ml {
class MultiArray;
}

namespace ombrisonic::Supertonic3MultiArray {

// Dense row-major arrays; an empty shape holds exactly one value.
std::shared_ptr<platform::ml::MultiArray> makeFloat32(std::span<const float> values,
                                                      const std::vector<std::int64_t>& shape);
std::shared_ptr<platform::ml::MultiArray> makeInt32(std::span<const std::int32_t> values,
                                                    const std::vector<std::int64_t>& shape);
// Every element as float, in row-major order.
std::vector<float> extractFloats(const platform::ml::MultiArray& array);

}  // namespace ombrisonic::Supertonic3MultiArray
