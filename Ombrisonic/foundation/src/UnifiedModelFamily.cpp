#include "ombrisonic/foundation/UnifiedModelFamily.h"

namespace ombrisonic {

std::string_view rawValue(UnifiedEncoderPrecision precision) {
    return precision == UnifiedEncoderPrecision::int8 ? "int8" : "fp16";
}

std::optional<UnifiedEncoderPrecision> unifiedEncoderPrecisionFromRawValue(std::string_view text) {
    if (text == "int8") return UnifiedEncoderPrecision::int8;
    if (text == "fp16") return UnifiedEncoderPrecision::fp16;
    return std::nullopt;
}

std::string_view UnifiedModelFamily::filePrefix() const {
    return kind == Kind::nemotronMultilingual ? "nemotron_unified" : "parakeet_unified";
}

std::string UnifiedModelFamily::offlineEncoderFile(UnifiedEncoderPrecision precision) const {
    std::string file(filePrefix());
    file += precision == UnifiedEncoderPrecision::int8 ? "_encoder_int8.onnx" : "_encoder.onnx";
    return file;
}

}  // namespace ombrisonic
