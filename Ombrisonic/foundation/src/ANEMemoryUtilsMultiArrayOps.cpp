// MLMultiArray::fill, copyContents and prefetchToNeuralEngine.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ombrisonic/foundation/ANEMemoryUtils.h"
#include "platform/ml/ModelError.h"

namespace ombrisonic::MLMultiArray {

using platform::ml::DataType;
using platform::ml::MultiArray;

namespace {

// True when the elements fill the storage exactly, so a linear walk meets no padding. Shape {2,
// 20} as float32 holds 160 bytes of elements; in a storage of 256 bytes it is not dense.
bool isDense(const MultiArray& array) {
    return array.dataPointer() != nullptr &&
           static_cast<std::size_t>(array.count()) * ANEMemoryUtils::getElementSize(array.dataType()) ==
               array.storageByteLength();
}

}  // namespace

void fill(MultiArray& array, double value) {
    if (isDense(array)) {
        const auto count = static_cast<std::size_t>(array.count());
        // Zero is all zero bits in each of these element types, so one memset serves them all.
        // Negative zero also compares equal and is stored as plain zero.
        if (value == 0) {
            std::memset(array.dataPointer(), 0, array.storageByteLength());
            return;
        }
        switch (array.dataType()) {
            case DataType::int32: {
                // The element setter's conversion (truncating, saturating), replicated.
                array.setValue(0, value);
                // Element 0 now holds the converted value, which is repeated over the whole array.
                std::fill_n(array.data<std::int32_t>(), count, array.data<std::int32_t>()[0]);
                return;
            }
            case DataType::float64: std::fill_n(array.data<double>(), count, value); return;
            case DataType::float32: std::fill_n(array.data<float>(), count, static_cast<float>(value)); return;
            case DataType::float16:
            // These two have no bulk path and leave the switch for the element loop below.
            case DataType::int64: break;
        }
    }
    // Goes by logical index, so padding in a strided array is left untouched.
    for (std::int64_t i = 0; i < array.count(); ++i) array.setValue(i, value);
}

void copyContents(MultiArray& receiver, const MultiArray& source) {
    // A longer source is accepted: only its first receiver.count() elements, in logical order, are
    // copied, and the shapes may differ.
    if (source.count() < receiver.count()) {
        throw platform::ml::ModelError(
            platform::ml::ModelError::Code::indexOutOfRange,
            fmt::format("Cannot copy {} elements from {} into {}", receiver.count(), source.describe(),
                        receiver.describe()));
    }
    // A single block move needs the same layout on both sides and no gaps in the receiver.
    if (source.dataType() == receiver.dataType() && source.shape() == receiver.shape() &&
        source.strides() == receiver.strides() && isDense(receiver)) {
        std::memmove(receiver.dataPointer(), source.dataPointer(), receiver.storageByteLength());
        return;
    }
    if (source.dataType() == receiver.dataType()) {
        // Same element type: move the bits, so int64 beyond 2^53 stays exact.
        const std::size_t size = ANEMemoryUtils::getElementSize(source.dataType());
        const auto* from = static_cast<const std::byte*>(source.dataPointer());
        auto* to = static_cast<std::byte*>(receiver.dataPointer());
        for (std::int64_t i = 0; i < receiver.count(); ++i) {
            std::memmove(to + static_cast<std::size_t>(receiver.storageOffset(i)) * size,
                         from + static_cast<std::size_t>(source.storageOffset(i)) * size, size);
        }
        return;
    }
    // With different types each element is converted by passing through value() and setValue().
    for (std::int64_t i = 0; i < receiver.count(); ++i) receiver.setValue(i, source.value(i));
}

void prefetchToNeuralEngine(const MultiArray& array) {
    // Without this exit the last index would be -1.
    if (array.count() == 0) return;
    // The volatile sink keeps the compiler from dropping the two reads, which touch only the first
    // and last elements.
    volatile double sink = array.value(0);
    sink = array.value(array.count() - 1);
    (void)sink;
}

}  // namespace ombrisonic::MLMultiArray
