/*
 * Copies model arrays into dense float lists and float lists back into half-float arrays. Both
 * directions check type and layout before they touch storage, and report a mismatch as
 * processingFailed.
 */
#include "ChatterboxArrays.h"

#include "ombrisonic/tts/chatterbox/ChatterboxError.h"

#include "platform/ml/Float16.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace ombrisonic {

namespace {

std::string chatterboxArraysStrideText(const std::vector<std::int64_t>& strides) {
    std::string text = "[";
    for (std::size_t i = 0; i < strides.size(); ++i) {
        if (i != 0) text += ", ";
        text += std::to_string(strides[i]);
    }
    return text + "]";
}

}  // namespace

// Walks the array one innermost row at a time, finds each row's start from the outer strides and
// copies or converts it in one go. Empty strides are refused too, so a rank 0 array without
// strides throws.
std::vector<float> readFloats(const platform::ml::MultiArray& array) {
    using platform::ml::DataType;
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    if (strides.empty() || strides.back() != 1) {
        throw ChatterboxError::processingFailed("innermost stride " + chatterboxArraysStrideText(strides) +
                                                " unsupported");
    }
    const DataType type = array.dataType();
    if (type != DataType::float16 && type != DataType::float32) {
        throw ChatterboxError::processingFailed("unexpected MLMultiArray dataType " +
                                                std::to_string(static_cast<std::int32_t>(type)));
    }
    std::int64_t total = 1;
    for (const auto d : shape) total *= d;
    const std::int64_t inner = shape.empty() ? 1 : shape.back();
    std::vector<float> result(static_cast<std::size_t>(total), 0.0F);
    // Must come before the row loop, where a zero dimension would be a divisor.
    if (total == 0) return result;

    // Nothing is read past the storage, whatever the strides claim.
    std::int64_t lastOffset = inner - 1;
    // Adds up the offset of the last element. Shape {2, 3, 4} with strides {16, 4, 1} gives 3 + 1
    // * 16 + 2 * 4 = 27, so storage needs 28 elements although the result holds 24.
    for (std::size_t k = 0; k + 1 < shape.size(); ++k) {
        if (strides[k] < 0) throw ChatterboxError::processingFailed("negative stride unsupported");
        lastOffset += (shape[k] - 1) * strides[k];
    }
    const auto storageElements =
        static_cast<std::int64_t>(array.storageByteLength() / platform::ml::elementSize(type));
    if (lastOffset >= storageElements) throw ChatterboxError::processingFailed("array storage smaller than its shape");

    const std::int64_t rows = total / (inner > 0 ? inner : 1);
    const auto* base = static_cast<const std::uint8_t*>(array.dataPointer());
    const std::size_t width = platform::ml::elementSize(type);
    for (std::int64_t r = 0; r < rows; ++r) {
        std::int64_t offset = 0;
        std::int64_t q = r;
        // Splits the row number into outer indices, last outer dimension first. In the same
        // example row 4 gives 4 % 3 = 1, then 1 % 2 = 1, so it is read from 4 + 16 = 20 and
        // written to 4 * 4 = 16.
        for (std::size_t k = shape.size() >= 2 ? shape.size() - 1 : 0; k-- > 0;) {
            offset += (q % shape[k]) * strides[k];
            q /= shape[k];
        }
        const auto* source = base + static_cast<std::size_t>(offset) * width;
        float* destination = result.data() + r * inner;
        if (type == DataType::float16) {
            platform::ml::convertFloat16ToFloat(reinterpret_cast<const std::uint16_t*>(source), destination,
                                                static_cast<std::size_t>(inner));
        } else {
            std::memcpy(destination, source, static_cast<std::size_t>(inner) * sizeof(float));
        }
    }
    return result;
}

// Refusal comes before the first write, so a rejected array keeps its contents. Elements after
// count stay as they were; a caller that reuses a larger array must deal with the old tail.
void writeFloat16(platform::ml::MultiArray& array, const float* values, std::size_t count) {
    if (array.dataType() != platform::ml::DataType::float16 || !array.isContiguous() ||
        static_cast<std::size_t>(array.count()) < count) {
        throw ChatterboxError::processingFailed("cannot write " + std::to_string(count) + " half floats into " +
                                                array.describe());
    }
    if (count == 0 || array.dataPointer() == nullptr) return;
    platform::ml::convertFloatToFloat16(values, static_cast<std::uint16_t*>(array.dataPointer()), count);
}

}  // namespace ombrisonic
