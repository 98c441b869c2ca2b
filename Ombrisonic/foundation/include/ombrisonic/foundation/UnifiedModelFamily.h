#pragma once
// The unified recognizer's model families and encoder precisions, as far as
// the model catalogue needs them to name the offline encoder.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

enum class UnifiedEncoderPrecision { int8, fp16 };

// "int8", "fp16".
std::string_view rawValue(UnifiedEncoderPrecision precision);
// Exactly "int8" or "fp16"; nothing otherwise.
std::optional<UnifiedEncoderPrecision> unifiedEncoderPrecisionFromRawValue(std::string_view rawValue);

// A plain value; pure and thread-safe.
struct UnifiedModelFamily {
    enum class Kind { nemotronMultilingual, parakeetEnglish };
    Kind kind;

    // "nemotron_unified" or "parakeet_unified"; every file name of the family starts with it.
    std::string_view filePrefix() const;
    // prefix + "_encoder.onnx" for fp16, prefix + "_encoder_int8.onnx" for int8.
    std::string offlineEncoderFile(UnifiedEncoderPrecision precision) const;

    bool operator==(const UnifiedModelFamily&) const = default;
};

}  // namespace ombrisonic
