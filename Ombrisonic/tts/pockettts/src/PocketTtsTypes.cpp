/*
 * Turns language, placement and precision values into the strings, folder names and defaults used
 * for PocketTTS models. The two FromRawValue parsers work by calling rawValue on known values, so
 * the switch tables serve both directions and a renamed string changes what is accepted as input
 * too. resolvedUnits fills in the compute units left unset, and PocketTtsComputeUnitsHash hashes
 * the unresolved settings.
 */
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

#include <string>

namespace ombrisonic {

std::string_view rawValue(PocketTtsLanguage language) noexcept {
    switch (language) {
        case PocketTtsLanguage::english: return "english";
        case PocketTtsLanguage::english2026Apr: return "english_2026-04";
        case PocketTtsLanguage::french24L: return "french_24l";
        case PocketTtsLanguage::german: return "german";
        case PocketTtsLanguage::german24L: return "german_24l";
        case PocketTtsLanguage::italian: return "italian";
        case PocketTtsLanguage::italian24L: return "italian_24l";
        case PocketTtsLanguage::portuguese: return "portuguese";
        case PocketTtsLanguage::portuguese24L: return "portuguese_24l";
        case PocketTtsLanguage::spanish: return "spanish";
        case PocketTtsLanguage::spanish24L: return "spanish_24l";
    }
    // Reached when the value matches no enumerator, for example after a cast from a bad integer; a
    // noexcept function cannot report that by throwing.
    return "english";
}

// The match is exact and case-sensitive: "german" is found, "German" gives nullopt. A language
// absent from allPocketTtsLanguages cannot be parsed, even if rawValue has a string for it.
std::optional<PocketTtsLanguage> pocketTtsLanguageFromRawValue(std::string_view text) {
    for (const auto language : allPocketTtsLanguages) {
        if (rawValue(language) == text) return language;
    }
    return std::nullopt;
}

// Both English values have a folder that differs from their raw value, so they are handled first.
// The others append it: german24L gives "v2.1/german_24l".
std::string repoSubdirectory(PocketTtsLanguage language) {
    if (language == PocketTtsLanguage::english) return "v2.1/english_2026-10";
    if (language == PocketTtsLanguage::english2026Apr) return "v2.1/english";
    return "v2.1/" + std::string(rawValue(language));
}

std::int64_t transformerLayers(PocketTtsLanguage language) noexcept {
    switch (language) {
        case PocketTtsLanguage::french24L:
        case PocketTtsLanguage::german24L:
        case PocketTtsLanguage::italian24L:
        case PocketTtsLanguage::portuguese24L:
        case PocketTtsLanguage::spanish24L: return 24;
        default: return 6;
    }
}

float defaultTemperature(PocketTtsLanguage language) noexcept {
    return language == PocketTtsLanguage::english ? 0.3f : 0.7f;
}

std::string_view rawValue(PocketTtsModelPlacement placement) noexcept {
    switch (placement) {
        case PocketTtsModelPlacement::gpu: return "gpu";
        case PocketTtsModelPlacement::ane: return "ane";
        case PocketTtsModelPlacement::aneState: return "ane-state";
    }
    return "gpu";
}

std::optional<PocketTtsModelPlacement> pocketTtsModelPlacementFromRawValue(std::string_view text) {
    for (const auto placement :
         {PocketTtsModelPlacement::gpu, PocketTtsModelPlacement::ane, PocketTtsModelPlacement::aneState}) {
        if (rawValue(placement) == text) return placement;
    }
    return std::nullopt;
}

std::string_view caseName(PocketTtsPrecision precision) noexcept {
    return precision == PocketTtsPrecision::int8 ? "int8" : "fp16";
}

// An explicit setting wins over the placement, which affects nothing but the fallback for flowLM.
PocketTtsComputeUnits::Resolved PocketTtsComputeUnits::resolvedUnits(PocketTtsModelPlacement placement) const noexcept {
    const Units flowDefault = placement == PocketTtsModelPlacement::ane ? Units::cpuAndNeuralEngine : Units::all;
    return {conditioner.value_or(Units::all), flowLM.value_or(flowDefault), flowDecoder.value_or(Units::all),
            mimiDecoder.value_or(Units::cpuOnly)};
}

std::size_t PocketTtsComputeUnitsHash::operator()(const PocketTtsComputeUnits& units) const noexcept {
    std::size_t seed = 0;
    const auto feed = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    for (const auto& entry : {units.conditioner, units.flowLM, units.flowDecoder, units.mimiDecoder, units.mimiEncoder}) {
        // Presence is fed before the value, so an unset entry and one set to an enumerator of
        // value 0 feed different sequences.
        feed(entry ? 1 : 0);
        if (entry) feed(static_cast<std::size_t>(*entry));
    }
    return seed;
}

}  // namespace ombrisonic
