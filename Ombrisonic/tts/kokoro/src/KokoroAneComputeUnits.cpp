/*
 * Maps presets and OS versions to compute-unit assignments. An assignment has seven positional
 * slots, so the order of the initializers carries the meaning. Explicit presets ignore the OS
 * version, and the default preset derives its choice from it.
 */
#include "ombrisonic/tts/kokoro/KokoroAneComputeUnits.h"

namespace ombrisonic {
namespace {

KokoroAneComputeUnits uniformKokoroUnits(platform::ml::ComputeUnits u) {
    return {u, u, u, u, u, u, u};
}

}  // namespace

// Reports no version, so defaultUnits() resolves to aneTailGpu().
std::optional<KokoroAneOSVersion> currentKokoroAneOSVersion() { return std::nullopt; }

KokoroAneComputeUnits KokoroAneComputeUnits::aneTailGpu() {
    return {Units::cpuAndNeuralEngine, Units::cpuOnly, Units::cpuAndNeuralEngine, Units::cpuAndNeuralEngine,
            Units::cpuAndGPU,          Units::cpuAndNeuralEngine, Units::cpuAndGPU};
}

// Differs from aneTailGpu() only in the fifth and seventh slots, which use the CPU instead of the
// GPU.
KokoroAneComputeUnits KokoroAneComputeUnits::aneTailCpu() {
    return {Units::cpuAndNeuralEngine, Units::cpuOnly, Units::cpuAndNeuralEngine, Units::cpuAndNeuralEngine,
            Units::cpuOnly,            Units::cpuAndNeuralEngine, Units::cpuOnly};
}

KokoroAneComputeUnits KokoroAneComputeUnits::cpuAndGpu() { return uniformKokoroUnits(Units::cpuAndGPU); }
KokoroAneComputeUnits KokoroAneComputeUnits::allAne() { return uniformKokoroUnits(Units::cpuAndNeuralEngine); }
KokoroAneComputeUnits KokoroAneComputeUnits::cpuOnly() { return uniformKokoroUnits(Units::cpuOnly); }

KokoroAneComputeUnits KokoroAneComputeUnits::defaultFor(const std::optional<KokoroAneOSVersion>& os) {
    // Major 27 or above selects the CPU tail; 26 and an unknown version select the GPU tail.
    return os && os->major >= 27 ? aneTailCpu() : aneTailGpu();
}

KokoroAneComputeUnits KokoroAneComputeUnits::defaultUnits() { return defaultFor(currentKokoroAneOSVersion()); }

KokoroAneComputeUnits KokoroAneComputeUnits::fromPreset(TtsComputeUnitPreset preset,
                                                        const std::optional<KokoroAneOSVersion>& os) {
    using P = TtsComputeUnitPreset::Case;
    switch (preset.value()) {
        case P::allAne: return allAne();
        case P::cpuAndGpu: return cpuAndGpu();
        case P::cpuOnly: return cpuOnly();
        case P::aneTailGpu: return aneTailGpu();
        // Leaves the switch, so the OS-based choice below applies.
        case P::default_: break;
    }
    return defaultFor(os);
}

}  // namespace ombrisonic
