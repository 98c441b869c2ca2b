/*
 * Maps a compute-unit choice to its enumerator's spelling as text; a value outside the four cases
 * gives "unknown" instead of failing.
 */
#include "platform/ml/ComputeUnits.h"

namespace platform::ml {

std::string_view computeUnitsName(ComputeUnits units) noexcept {
    switch (units) {
        case ComputeUnits::cpuOnly: return "cpuOnly";
        case ComputeUnits::cpuAndGPU: return "cpuAndGPU";
        case ComputeUnits::all: return "all";
        case ComputeUnits::cpuAndNeuralEngine: return "cpuAndNeuralEngine";
    }
    return "unknown";
}

}  // namespace platform::ml
