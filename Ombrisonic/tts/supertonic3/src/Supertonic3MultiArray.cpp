/*
 * Converts between flat C++ vectors and the platform's tensors. Both makers share one template
 * that checks the value count against the shape before copying, so a mismatch surfaces as
 * invalidTensorShape rather than as a read or write past a buffer.
 */
#include "ombrisonic/tts/supertonic3/Supertonic3MultiArray.h"

#include "ombrisonic/tts/supertonic3/Supertonic3Error.h"
#include "platform/ml/FloatValues.h"
#include "platform/ml/MultiArray.h"

#include <cstring>
#include <limits>

namespace ombrisonic {

namespace {

// The shape's element count; -1 for a negative dimension or an overflow.
std::int64_t supertonic3ShapeCount(const std::vector<std::int64_t>& shape) {
    std::int64_t count = 1;
    for (const auto d : shape) {
        if (d < 0) return -1;
        // Dividing first detects an overflow without causing one: with a count of 2^40, a
        // dimension of 2^30 exceeds the maximum divided by 2^30 and gives -1. The zero test avoids
        // dividing by zero.
        if (d != 0 && count > std::numeric_limits<std::int64_t>::max() / d) return -1;
        count *= d;
    }
    return count;
}

// T and type must describe the same element, as in the float and int32 callers below, because the
// bytes are copied without conversion. A shape of {1, 2, 3} needs exactly six values.
template <typename T>
std::shared_ptr<platform::ml::MultiArray> supertonic3MakeArray(std::span<const T> values,
                                                               const std::vector<std::int64_t>& shape,
                                                               platform::ml::DataType type, const char* stage) {
    const std::int64_t expected = supertonic3ShapeCount(shape);
    if (expected < 0 || static_cast<std::uint64_t>(expected) != values.size()) {
        throw Supertonic3Error::invalidTensorShape(
            stage, std::to_string(expected) + " (shape " + supertonic3ListText(shape) + ")",
            std::to_string(values.size()));
    }
    auto array = std::make_shared<platform::ml::MultiArray>(shape, type);
    // Skipped for an empty span, whose data pointer may be null; memcpy requires valid pointers
    // even for zero bytes.
    if (!values.empty()) std::memcpy(array->data<T>(), values.data(), values.size() * sizeof(T));
    return array;
}

}  // namespace

std::shared_ptr<platform::ml::MultiArray> Supertonic3MultiArray::makeFloat32(std::span<const float> values,
                                                                            const std::vector<std::int64_t>& shape) {
    return supertonic3MakeArray(values, shape, platform::ml::DataType::float32, "makeFloat32");
}

std::shared_ptr<platform::ml::MultiArray> Supertonic3MultiArray::makeInt32(std::span<const std::int32_t> values,
                                                                          const std::vector<std::int64_t>& shape) {
    return supertonic3MakeArray(values, shape, platform::ml::DataType::int32, "makeInt32");
}

std::vector<float> Supertonic3MultiArray::extractFloats(const platform::ml::MultiArray& array) {
    return platform::ml::floatValues(array);
}

}  // namespace ombrisonic
