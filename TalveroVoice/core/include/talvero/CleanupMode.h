#pragma once
// The cleanup style of delivered transcripts. Encoded as its raw value; a
// stored name that is no raw value means verbatim.
// A plain value; every function is pure and thread-safe.

#include "talvero/DecodingError.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace talvero {

enum class CleanupMode : std::uint8_t { verbatim, light, advanced, custom };

const std::array<CleanupMode, 4>& allCleanupModes();
// "verbatim", "light", "advanced", "custom".
std::string_view rawValue(CleanupMode mode);
// Exact, case-sensitive match; anything else gives nothing (callers then use verbatim).
std::optional<CleanupMode> cleanupModeFromRawValue(std::string_view raw);
// "Verbatim", "Light cleanup", "Advanced cleanup", "Custom".
std::string_view title(CleanupMode mode);
// The one-line summary the style pages show ("Exactly what the model heard.", ...).
std::string_view summary(CleanupMode mode);

void to_json(nlohmann::json& json, CleanupMode mode);
void to_json(nlohmann::ordered_json& json, CleanupMode mode);
void from_json(const nlohmann::json& json, CleanupMode& mode);
void from_json(const nlohmann::ordered_json& json, CleanupMode& mode);

}  // namespace talvero
