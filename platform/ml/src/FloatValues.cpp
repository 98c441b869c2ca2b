/*
 * Copies a multi-array of any element type into a dense float vector, using a direct loop or
 * memcpy for common contiguous types and per-element access for the rest.
 */
#include "platform/ml/FloatValues.h"

#include <cstring>

namespace platform::ml {

namespace {

// T must be the array's actual element type, since data is read without conversion.
template <typename T>
void widenContiguous(const MultiArray& array, std::vector<float>& out) {
    const T* data = array.data<T>();
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(data[i]);
}

}  // namespace

std::vector<float> floatValues(const MultiArray& array) {
    std::vector<float> out(static_cast<std::size_t>(array.count()));
    if (out.empty()) return out;
    if (array.isContiguous()) {
        switch (array.dataType()) {
            case DataType::float32:
                std::memcpy(out.data(), array.data<float>(), out.size() * sizeof(float));
                return out;
            case DataType::float64: widenContiguous<double>(array, out); return out;
            case DataType::int32: widenContiguous<std::int32_t>(array, out); return out;
            default: break;
        }
    }
    // Strided arrays, float16 and int64 end up here. Large integers round: 16777217 becomes
    // 16777216.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(array.value(static_cast<std::int64_t>(i)));
    return out;
}

}  // namespace platform::ml
