#pragma once
// Which vocoder graph a pass runs: float16 ("KokoroVocoder"), float32
// ("KokoroVocoder_v2"), or automatic per pass. Plain value.

#include "platform/ml/ComputeUnits.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic {

class KokoroAneVocoderPrecision {
public:
    enum class Case { automatic, float16, float32 };

    // Acoustic frames from which automatic may choose float32.
    static constexpr std::int64_t float32Frames = 640;

    constexpr KokoroAneVocoderPrecision(Case value) : case_(value) {}  // NOLINT(google-explicit-constructor)

    static std::array<KokoroAneVocoderPrecision, 3> allCases();
    // "automatic", "float16", "float32" exactly.
    static std::optional<KokoroAneVocoderPrecision> fromRawValue(std::string_view rawValue);

    constexpr Case value() const noexcept { return case_; }
    std::string_view rawValue() const noexcept;

    // float16 or float32 for a pass of `frames` acoustic frames with the vocoder on `units`.
    KokoroAneVocoderPrecision effective(std::int64_t frames, platform::ml::ComputeUnits units) const noexcept;
    // Whether any pass may need the float32 package.
    bool mayUseFloat32(platform::ml::ComputeUnits units) const noexcept;
    // The line the model store logs when it loads.
    std::string routeDescription(platform::ml::ComputeUnits units) const;

    // Package of a precision: the float32 one for float32 only.
    static std::string vocoderFileName(KokoroAneVocoderPrecision precision);

    constexpr bool operator==(const KokoroAneVocoderPrecision&) const = default;

private:
    Case case_;
};

// The vocoder's route reaches the GPU on cpuAndGPU and all.
bool kokoroVocoderReachesGpu(platform::ml::ComputeUnits units) noexcept;

}  // namespace ombrisonic
