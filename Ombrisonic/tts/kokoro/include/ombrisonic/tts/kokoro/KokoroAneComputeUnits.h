#pragma once
// Which compute units each of the seven stage models asks for. The setting is
// stored and reported; execution is on the CPU. Plain value.

#include "ombrisonic/tts/frontend/TtsComputeUnitPreset.h"
#include "platform/ml/ComputeUnits.h"

#include <optional>

namespace ombrisonic {

// The running operating system's version where the platform has one.
struct KokoroAneOSVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// This platform has no version to read: always nothing.
std::optional<KokoroAneOSVersion> currentKokoroAneOSVersion();

struct KokoroAneComputeUnits {
    using Units = platform::ml::ComputeUnits;

    Units albert = Units::cpuAndNeuralEngine;
    Units postAlbert = Units::cpuOnly;
    Units alignment = Units::cpuAndNeuralEngine;
    Units prosody = Units::cpuAndNeuralEngine;
    Units noise = Units::cpuAndGPU;
    Units vocoder = Units::cpuAndNeuralEngine;
    Units tail = Units::cpuAndGPU;

    static KokoroAneComputeUnits aneTailGpu();
    static KokoroAneComputeUnits aneTailCpu();
    static KokoroAneComputeUnits cpuAndGpu();
    static KokoroAneComputeUnits allAne();
    static KokoroAneComputeUnits cpuOnly();

    // aneTailCpu from major version 27 on, else aneTailGpu (also with no version).
    static KokoroAneComputeUnits defaultFor(const std::optional<KokoroAneOSVersion>& os);
    // defaultFor(currentKokoroAneOSVersion()), read on every call.
    static KokoroAneComputeUnits defaultUnits();
    // The preset of the same name; `default` follows defaultFor(os).
    static KokoroAneComputeUnits fromPreset(TtsComputeUnitPreset preset,
                                            const std::optional<KokoroAneOSVersion>& os =
                                                currentKokoroAneOSVersion());

    bool operator==(const KokoroAneComputeUnits&) const = default;
};

}  // namespace ombrisonic
