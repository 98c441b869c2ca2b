/*
 * Decides whether a vocoder pass runs the fp16 or the fp32 model file, from a stored choice, the
 * length of the pass and the compute units. effective settles an automatic choice for one pass,
 * and vocoderFileName turns the settled value into a file name. mayUseFloat32 and routeDescription
 * answer ahead of any pass, so their GPU test has to stay in step with the one in effective.
 */
#include "ombrisonic/tts/kokoro/KokoroAneVocoderPrecision.h"

#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/tts/frontend/ComputeUnitsName.h"

namespace ombrisonic {

// Tests the raw value, so only 1 and 2 count as reaching the GPU and any other setting takes the
// CPU-side rule in effective.
bool kokoroVocoderReachesGpu(platform::ml::ComputeUnits units) noexcept {
    const auto raw = static_cast<std::int32_t>(units);
    return raw == 1 || raw == 2;
}

std::array<KokoroAneVocoderPrecision, 3> KokoroAneVocoderPrecision::allCases() {
    return {Case::automatic, Case::float16, Case::float32};
}

std::optional<KokoroAneVocoderPrecision> KokoroAneVocoderPrecision::fromRawValue(std::string_view rawValue) {
    // Matches through rawValue, so a new case must be added both to allCases and to that switch to
    // be parsed. The match is exact: "Float16" gives nullopt.
    for (const auto precision : allCases()) {
        if (precision.rawValue() == rawValue) return precision;
    }
    return std::nullopt;
}

std::string_view KokoroAneVocoderPrecision::rawValue() const noexcept {
    switch (case_) {
        case Case::automatic: return "automatic";
        case Case::float16: return "float16";
        case Case::float32: return "float32";
    }
    return "automatic";
}

KokoroAneVocoderPrecision KokoroAneVocoderPrecision::effective(std::int64_t frames,
                                                               platform::ml::ComputeUnits units) const noexcept {
    if (case_ != Case::automatic) return *this;
    // The limit itself already takes fp32: a pass of exactly float32Frames frames gets it, one
    // frame fewer gets fp16.
    return frames >= float32Frames && !kokoroVocoderReachesGpu(units) ? Case::float32 : Case::float16;
}

bool KokoroAneVocoderPrecision::mayUseFloat32(platform::ml::ComputeUnits units) const noexcept {
    switch (case_) {
        case Case::float32: return true;
        case Case::float16: return false;
        // True means that some pass may be long enough to need fp32, not that each one will.
        case Case::automatic: return !kokoroVocoderReachesGpu(units);
    }
    return false;
}

std::string KokoroAneVocoderPrecision::vocoderFileName(KokoroAneVocoderPrecision precision) {
    // An unsettled automatic value maps to the fp16 file, so call effective first when the pass
    // length matters.
    return precision.value() == Case::float32 ? ModelNames::KokoroAne::vocoderFloat32 : ModelNames::KokoroAne::vocoder;
}

std::string KokoroAneVocoderPrecision::routeDescription(platform::ml::ComputeUnits units) const {
    const std::string f16 = ModelNames::KokoroAne::vocoder;
    const std::string f32 = ModelNames::KokoroAne::vocoderFloat32;
    const std::string name = computeUnitsName(static_cast<std::int32_t>(units));
    switch (case_) {
        case Case::float32: return "Vocoder precision float32 (" + f32 + "): requested by the caller";
        case Case::float16: return "Vocoder precision float16 (" + f16 + "): requested by the caller";
        case Case::automatic: break;
    }
    if (kokoroVocoderReachesGpu(units)) {
        return "Vocoder precision automatic -> float16 (" + f16 + "): the Vocoder's " + name + " route reaches the GPU";
    }
    return "Vocoder precision automatic: float16 (" + f16 + ") below " + std::to_string(float32Frames) +
           " acoustic frames, float32 (" + f32 + ") from there on, per pass: the Vocoder's " + name +
           " route runs the flexible fp16 graph on the Core ML CPU path, which corrupts the opening of long passes "
           "(#1135)";
}

}  // namespace ombrisonic
