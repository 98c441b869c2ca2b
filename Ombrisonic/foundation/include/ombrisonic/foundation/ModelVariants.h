#pragma once
// Variant enumerations that choose among a repository's model files. The
// engines take these same types; the catalogue needs them to name files.

#include <array>
#include <optional>
#include <string_view>

namespace ombrisonic {

enum class ParakeetEncoderPrecision { int8, int8V2, int4 };
inline constexpr std::array<ParakeetEncoderPrecision, 3> allParakeetEncoderPrecisions{
    ParakeetEncoderPrecision::int8, ParakeetEncoderPrecision::int8V2, ParakeetEncoderPrecision::int4};
// "int8", "int8-v2", "int4".
std::string_view rawValue(ParakeetEncoderPrecision precision);
// Exact match of a raw value; nothing otherwise.
std::optional<ParakeetEncoderPrecision> parakeetEncoderPrecisionFromRawValue(std::string_view rawValue);
// "Encoder.onnx", "Encoder_v2.onnx", "EncoderInt4.onnx".
const char* encoderFileName(ParakeetEncoderPrecision precision);

enum class CanaryPrecision { int4, fp16, int8 };
enum class LocalVqeVariant { v13, v12 };
enum class LocalVqeChunk { realtime16ms, batch256ms };
enum class PocketTtsPrecision { fp16, int8 };
enum class PocketTtsModelPlacement { gpu, ane, aneState };
enum class ChatterboxNanoOutputCapacity { standard, extended };

}  // namespace ombrisonic
