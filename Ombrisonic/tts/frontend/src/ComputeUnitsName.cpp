/*
 * Names a raw compute-unit value, checking the range 0 to 3 before the enum cast; 7 gives
 * "unknown(7)".
 */
#include "ombrisonic/tts/frontend/ComputeUnitsName.h"

#include "platform/ml/ComputeUnits.h"

namespace ombrisonic {

std::string computeUnitsName(std::int64_t rawValue) {
    if (rawValue < 0 || rawValue > 3) return "unknown(" + std::to_string(rawValue) + ")";
    return std::string(platform::ml::computeUnitsName(static_cast<platform::ml::ComputeUnits>(rawValue)));
}

}  // namespace ombrisonic
