#pragma once
// Display names of compute-unit settings for log lines, shared by the
// synthesis engines.

#include <cstdint>
#include <string>

namespace ombrisonic {

// 0 "cpuOnly", 1 "cpuAndGPU", 2 "all", 3 "cpuAndNeuralEngine", else "unknown(<n>)".
std::string computeUnitsName(std::int64_t rawValue);

}  // namespace ombrisonic
