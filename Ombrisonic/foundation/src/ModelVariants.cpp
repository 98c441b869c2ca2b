/*
 * Maps encoder precisions to their text value and encoder file name through one constant table,
 * and text back to a precision by exact match, with nullopt for unknown text.
 */
#include "ombrisonic/foundation/ModelVariants.h"

namespace ombrisonic {
namespace {

struct ParakeetEncoderRow {
    ParakeetEncoderPrecision precision;
    std::string_view rawValue;
    const char* encoderFile;
};

constexpr std::array<ParakeetEncoderRow, 3> kParakeetEncoders{{
    {ParakeetEncoderPrecision::int8, "int8", "Encoder.onnx"},
    {ParakeetEncoderPrecision::int8V2, "int8-v2", "Encoder_v2.onnx"},
    {ParakeetEncoderPrecision::int4, "int4", "EncoderInt4.onnx"},
}};

// The enum's numeric value is the row index, so the row for value 1 must stand second; the table's
// order and the enum's must change together.
const ParakeetEncoderRow& rowOf(ParakeetEncoderPrecision precision) {
    return kParakeetEncoders[static_cast<std::size_t>(precision)];
}

}  // namespace

std::string_view rawValue(ParakeetEncoderPrecision precision) { return rowOf(precision).rawValue; }

std::optional<ParakeetEncoderPrecision> parakeetEncoderPrecisionFromRawValue(std::string_view text) {
    for (const auto& row : kParakeetEncoders) {
        if (row.rawValue == text) return row.precision;
    }
    return std::nullopt;
}

const char* encoderFileName(ParakeetEncoderPrecision precision) { return rowOf(precision).encoderFile; }

}  // namespace ombrisonic
