#pragma once
// Requested compute units, with the platform's raw values (log lines print
// them). They are stored and reported; execution is always on the CPU.

#include <cstdint>
#include <string_view>

namespace platform::ml {

enum class ComputeUnits : std::int32_t {
    cpuOnly = 0,
    cpuAndGPU = 1,
    all = 2,
    cpuAndNeuralEngine = 3,
};

// "cpuOnly", "cpuAndGPU", "all", "cpuAndNeuralEngine".
std::string_view computeUnitsName(ComputeUnits units) noexcept;

}  // namespace platform::ml
