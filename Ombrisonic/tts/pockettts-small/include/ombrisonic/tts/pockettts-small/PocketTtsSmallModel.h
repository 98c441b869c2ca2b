#pragma once
// The catalogue of small PocketTTS models and the Mimi decoder paths a pack
// offers. Plain values; safe from any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic {

enum class PocketTtsSmallModel {
    english18m,
    english18mRefl,
    english7m,
    english7mRefl,
    english2m,
    english2mRefl,
    tresko31m,
};

inline constexpr std::array<PocketTtsSmallModel, 7> allPocketTtsSmallModels{
    PocketTtsSmallModel::english18m, PocketTtsSmallModel::english18mRefl, PocketTtsSmallModel::english7m,
    PocketTtsSmallModel::english7mRefl, PocketTtsSmallModel::english2m, PocketTtsSmallModel::english2mRefl,
    PocketTtsSmallModel::tresko31m};

// "english_18m_2026-10", ..., "tresko-31m-en".
std::string_view rawValue(PocketTtsSmallModel model) noexcept;
// Exact, case-sensitive match of a raw value.
std::optional<PocketTtsSmallModel> pocketTtsSmallModelFromRawValue(std::string_view rawValue);
// A name typed by a person: lower-cased (full Unicode), then a raw value, or
// with "_" read as "-" one of the short names ("18m", "english-7m-refl",
// "tresko", ...). Nothing when no name matches.
std::optional<PocketTtsSmallModel> pocketTtsSmallModelNamed(std::string_view name);
// The pack's folder inside the repository: "v4/<raw value>", or
// "tresko/tresko-31m-en".
std::string repoSubdirectory(PocketTtsSmallModel model);
// "alba", or "default" for tresko31m.
std::string_view defaultVoice(PocketTtsSmallModel model) noexcept;

enum class PocketTtsSmallMimiPrecision { fp32, fp16Fused };

inline constexpr std::array<PocketTtsSmallMimiPrecision, 2> allPocketTtsSmallMimiPrecisions{
    PocketTtsSmallMimiPrecision::fp32, PocketTtsSmallMimiPrecision::fp16Fused};

// "fp32", "fp16-fused".
std::string_view rawValue(PocketTtsSmallMimiPrecision precision) noexcept;
std::optional<PocketTtsSmallMimiPrecision> pocketTtsSmallMimiPrecisionFromRawValue(std::string_view rawValue);
// "fp32", "fp16Fused" (for messages).
std::string_view caseName(PocketTtsSmallMimiPrecision precision) noexcept;

}  // namespace ombrisonic
