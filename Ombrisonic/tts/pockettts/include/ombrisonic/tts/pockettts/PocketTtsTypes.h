#pragma once
// The vocabulary every PocketTTS piece shares: fixed constants, language
// packs, placement raw values, per-model compute units and the error type.
// Plain values; safe from any thread.

#include "ombrisonic/foundation/ModelVariants.h"
#include "ombrisonic/tts/frontend/TTSError.h"
#include "platform/ml/ComputeUnits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ombrisonic {

// Same four cases and descriptions as the other synthesis engines.
using PocketTTSError = TTSError;

namespace PocketTtsConstants {
inline constexpr std::int64_t audioSampleRate = 24000;
inline constexpr std::int64_t samplesPerFrame = 1920;  // 80 ms at 24 kHz
inline constexpr std::int64_t latentDim = 32;
inline constexpr std::int64_t transformerDim = 1024;
inline constexpr std::int64_t embeddingDim = 1024;
inline constexpr std::int64_t vocabSize = 4001;
inline constexpr std::int64_t numLsdSteps = 8;
inline constexpr std::int64_t condPrefillMaxTokens = 256;
inline constexpr std::int64_t kvCacheMaxLen = 512;
inline constexpr std::int64_t maxTokensPerChunk = 512;
inline constexpr std::int64_t preferredTokensPerChunk = 50;
inline constexpr std::int64_t voicePromptLength = 125;
inline constexpr float temperature = 0.7f;
inline constexpr float eosThreshold = -4.0f;  // a logit strictly above ends speech
inline constexpr std::int64_t extraFramesAfterDetection = 2;
inline constexpr std::int64_t shortTextWordThreshold = 5;
inline constexpr std::int64_t shortTextPadFrames = 3;
inline constexpr std::int64_t longTextExtraFrames = 1;
inline constexpr std::string_view defaultVoice = "alba";
inline constexpr std::string_view defaultModelsSubdirectory = "Models";
}  // namespace PocketTtsConstants

enum class PocketTtsLanguage {
    english,
    english2026Apr,
    french24L,
    german,
    german24L,
    italian,
    italian24L,
    portuguese,
    portuguese24L,
    spanish,
    spanish24L,
};

inline constexpr std::array<PocketTtsLanguage, 11> allPocketTtsLanguages{
    PocketTtsLanguage::english,    PocketTtsLanguage::english2026Apr, PocketTtsLanguage::french24L,
    PocketTtsLanguage::german,     PocketTtsLanguage::german24L,      PocketTtsLanguage::italian,
    PocketTtsLanguage::italian24L, PocketTtsLanguage::portuguese,     PocketTtsLanguage::portuguese24L,
    PocketTtsLanguage::spanish,    PocketTtsLanguage::spanish24L};

// The pack's folder name: "english", "english_2026-04", "french_24l", ...
std::string_view rawValue(PocketTtsLanguage language) noexcept;
// Exact, case-sensitive whole-string match; nothing otherwise.
std::optional<PocketTtsLanguage> pocketTtsLanguageFromRawValue(std::string_view rawValue);
// The pack's folder inside the repository ("v2.1/english_2026-10" for english).
std::string repoSubdirectory(PocketTtsLanguage language);
// 24 for the "_24l" packs, 6 otherwise.
std::int64_t transformerLayers(PocketTtsLanguage language) noexcept;
// 0.3 for english, 0.7 otherwise.
float defaultTemperature(PocketTtsLanguage language) noexcept;

// "gpu", "ane", "ane-state".
std::string_view rawValue(PocketTtsModelPlacement placement) noexcept;
std::optional<PocketTtsModelPlacement> pocketTtsModelPlacementFromRawValue(std::string_view rawValue);
// "fp16", "int8" (the case names, for log lines).
std::string_view caseName(PocketTtsPrecision precision) noexcept;

// Per-model compute units; an absent entry lets the engine choose.
struct PocketTtsComputeUnits {
    using Units = platform::ml::ComputeUnits;

    std::optional<Units> conditioner;
    std::optional<Units> flowLM;
    std::optional<Units> flowDecoder;
    std::optional<Units> mimiDecoder;
    std::optional<Units> mimiEncoder;

    static PocketTtsComputeUnits defaultUnits() { return {}; }
    static PocketTtsComputeUnits uniform(Units units) { return {units, units, units, units, units}; }
    static PocketTtsComputeUnits avoidNeuralEngine() {
        return {Units::cpuAndGPU, Units::cpuAndGPU, Units::cpuAndGPU, Units::cpuOnly, Units::cpuAndGPU};
    }

    struct Resolved {
        Units conditioner;
        Units flowLM;
        Units flowDecoder;
        Units mimiDecoder;
        bool operator==(const Resolved&) const = default;
    };
    // Absent entries: all, then cpuAndNeuralEngine for ane (all otherwise),
    // all, cpuOnly.
    Resolved resolvedUnits(PocketTtsModelPlacement placement) const noexcept;

    bool operator==(const PocketTtsComputeUnits&) const = default;
};

struct PocketTtsComputeUnitsHash {
    std::size_t operator()(const PocketTtsComputeUnits& units) const noexcept;
};

}  // namespace ombrisonic
