#pragma once
// Named compute-unit choices for command-line style selection. Plain value.

#include "platform/ml/ComputeUnits.h"

#include <array>
#include <optional>
#include <string_view>

namespace ombrisonic {

class TtsComputeUnitPreset {
public:
    enum class Case { default_, allAne, cpuAndGpu, cpuOnly, aneTailGpu };

    constexpr TtsComputeUnitPreset(Case value) : case_(value) {}  // NOLINT(google-explicit-constructor)

    // Declaration order.
    static std::array<TtsComputeUnitPreset, 5> allCases();
    // Exact, case-sensitive match of the raw values.
    static std::optional<TtsComputeUnitPreset> fromRawValue(std::string_view rawValue);
    // Lower-cases the input and matches it against each preset's accepted forms, in order.
    static std::optional<TtsComputeUnitPreset> fromCliValue(std::string_view cliValue);

    constexpr Case value() const noexcept { return case_; }
    // "default", "allAne", "cpuAndGpu", "cpuOnly", "aneTailGpu".
    std::string_view rawValue() const noexcept;
    // "default", "all-ane", "cpu-and-gpu", "cpu-only", "ane-tail-gpu".
    std::string_view cliValue() const noexcept;
    // The one setting for every model stage; none for default and aneTailGpu.
    std::optional<platform::ml::ComputeUnits> uniformUnits() const noexcept;

    constexpr bool operator==(const TtsComputeUnitPreset&) const = default;

private:
    Case case_;
};

}  // namespace ombrisonic
