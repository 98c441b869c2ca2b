#pragma once
// Model input arrays over engine-owned, zero-filled buffers, and float16 /
// float32 conversion between arrays. Stateless apart from the process-wide
// allocation mode (read once); every call is thread-safe.

#include "platform/ml/DataType.h"
#include "platform/ml/MultiArray.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ombrisonic::KokoroAneArrays {

// slack: 16 KiB of zeros past the data, so a read past the end sees zeros;
// guard: the data ends just before an inaccessible page, so such a read faults;
// exact: only what the shape needs.
enum class AllocationMode { slack, guard, exact };

inline constexpr std::size_t slackBytes = 16384;
inline constexpr const char* allocationVariable = "OMBRISONIC_KOKORO_INPUT_ALLOCATION";

// Lower-cased "guard" / "exact"; anything else, or unset, is slack.
AllocationMode parseAllocationMode(const std::optional<std::string>& value);
// From the environment on first use, then fixed for the process.
AllocationMode allocationMode();

struct BufferLayout {
    std::size_t length = 0;      // bytes allocated (mapped, for guard)
    std::size_t dataOffset = 0;  // where the data starts inside them
};
// Layout of a buffer holding `bytes` of data.
BufferLayout bufferLayout(std::size_t bytes, AllocationMode mode, std::size_t pageSize);

// Element count x element size; throws std::logic_error on a negative
// dimension or when the size does not fit.
std::size_t byteCount(const std::vector<std::int64_t>& shape, platform::ml::DataType type);

// Zero-filled, dense row-major. int64 arrays are plain owned arrays.
// Guard mapping failures throw KokoroAneError inputProcessingFailed.
std::shared_ptr<platform::ml::MultiArray> allocate(const std::vector<std::int64_t>& shape,
                                                   platform::ml::DataType type, AllocationMode mode);

// Filled in order; the value count must equal the shape's (std::logic_error otherwise).
std::shared_ptr<platform::ml::MultiArray> int32(const std::vector<std::int64_t>& shape,
                                                std::span<const std::int32_t> values);
std::shared_ptr<platform::ml::MultiArray> float16(const std::vector<std::int64_t>& shape,
                                                  std::span<const float> values);
std::shared_ptr<platform::ml::MultiArray> float32(const std::vector<std::int64_t>& shape,
                                                  std::span<const float> values);
// A fresh array of the shape with the source's elements in linear order.
std::shared_ptr<platform::ml::MultiArray> float16(const std::vector<std::int64_t>& shape,
                                                  const platform::ml::MultiArray& source);
std::shared_ptr<platform::ml::MultiArray> float32(const std::vector<std::int64_t>& shape,
                                                  const platform::ml::MultiArray& source);

// All elements in linear order.
std::vector<float> floats(const platform::ml::MultiArray& array);
// Half-precision bit patterns of all elements in linear order (converted,
// rounding to nearest even, when the array is not dense float16).
std::vector<std::uint16_t> float16Bits(const platform::ml::MultiArray& array);
// A fresh float16 array of the shape holding the patterns unchanged; the
// count must equal the shape's (std::logic_error otherwise).
std::shared_ptr<platform::ml::MultiArray> float16FromBits(const std::vector<std::int64_t>& shape,
                                                          std::span<const std::uint16_t> patterns);
// Dense row-major; dimensions of size 0 or 1 may have any stride.
bool isContiguous(const platform::ml::MultiArray& array);
// Elements 0 ... count-1 read as numbers and written as numbers.
void copyElementwise(const platform::ml::MultiArray& source, platform::ml::MultiArray& target,
                     std::int64_t count);

}  // namespace ombrisonic::KokoroAneArrays
