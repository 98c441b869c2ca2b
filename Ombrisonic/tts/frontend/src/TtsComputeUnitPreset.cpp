/*
 * Maps compute unit presets to their names, their command-line spellings and an optional compute
 * unit setting, with one static table behind it. The parsers search the table by text, while the
 * getters index it by the enum value. The rows must therefore stay in the order in which the enum
 * declares its cases.
 */
#include "ombrisonic/tts/frontend/TtsComputeUnitPreset.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace ombrisonic {
namespace {

struct PresetRow {
    TtsComputeUnitPreset::Case value;
    std::string_view rawValue;
    std::string_view cliValue;
    // Spellings must be in lower case, because fromCliValue lowers its input before comparing.
    std::initializer_list<std::string_view> accepted;
    // Empty for default_ and aneTailGpu, so a caller of uniformUnits must handle a missing value.
    std::optional<platform::ml::ComputeUnits> units;
};

using Units = platform::ml::ComputeUnits;
using PresetCase = TtsComputeUnitPreset::Case;

// Declaration order; parsing tries the rows top to bottom.
const std::array<PresetRow, 5>& presetRows() {
    // Built on first use and then shared, so the references handed out stay valid until the
    // program ends.
    static const std::array<PresetRow, 5> rows{{
        {PresetCase::default_, "default", "default", {"default"}, std::nullopt},
        {PresetCase::allAne, "allAne", "all-ane", {"all-ane", "ane", "neural-engine"}, Units::cpuAndNeuralEngine},
        {PresetCase::cpuAndGpu, "cpuAndGpu", "cpu-and-gpu", {"cpu-and-gpu", "cpuandgpu", "gpu"}, Units::cpuAndGPU},
        {PresetCase::cpuOnly, "cpuOnly", "cpu-only", {"cpu-only", "cpu", "cpuonly"}, Units::cpuOnly},
        {PresetCase::aneTailGpu, "aneTailGpu", "ane-tail-gpu", {"ane-tail-gpu", "anetailgpu", "m5"}, std::nullopt},
    }};
    return rows;
}

// The index is unchecked: a row out of place would silently give another preset's values.
const PresetRow& presetRow(PresetCase value) {
    return presetRows()[static_cast<std::size_t>(value)];
}

}  // namespace

std::array<TtsComputeUnitPreset, 5> TtsComputeUnitPreset::allCases() {
    return {Case::default_, Case::allAne, Case::cpuAndGpu, Case::cpuOnly, Case::aneTailGpu};
}

// Compares with case and accepts just the raw name, so "AllAne" and "all-ane" both give nullopt.
std::optional<TtsComputeUnitPreset> TtsComputeUnitPreset::fromRawValue(std::string_view rawValue) {
    for (const auto& row : presetRows()) {
        if (row.rawValue == rawValue) return TtsComputeUnitPreset(row.value);
    }
    return std::nullopt;
}

// "Neural-Engine" is lowered to "neural-engine" and gives allAne. The raw name "allAne" becomes
// "allane", which no row lists.
std::optional<TtsComputeUnitPreset> TtsComputeUnitPreset::fromCliValue(std::string_view cliValue) {
    // Accepted forms are ASCII, so an ASCII lower-casing decides every match.
    std::string lowered(cliValue);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    for (const auto& row : presetRows()) {
        if (std::find(row.accepted.begin(), row.accepted.end(), lowered) != row.accepted.end()) {
            return TtsComputeUnitPreset(row.value);
        }
    }
    return std::nullopt;
}

std::string_view TtsComputeUnitPreset::rawValue() const noexcept { return presetRow(case_).rawValue; }

std::string_view TtsComputeUnitPreset::cliValue() const noexcept { return presetRow(case_).cliValue; }

std::optional<platform::ml::ComputeUnits> TtsComputeUnitPreset::uniformUnits() const noexcept {
    return presetRow(case_).units;
}

}  // namespace ombrisonic
