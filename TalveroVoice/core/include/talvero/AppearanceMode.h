#pragma once
// The colour scheme the user chose. The setting "appearance" holds the raw value.
// A plain value; every function is pure and thread-safe.

#include "talvero/DecodingError.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace talvero {

enum class AppearanceMode : std::uint8_t { system, light, cream, dark };

// The scheme windows are drawn with: the desktop's own (system), light or dark.
enum class WindowScheme : std::uint8_t { followSystem, light, dark };

const std::array<AppearanceMode, 4>& allAppearanceModes();
// "system", "light", "cream", "dark".
std::string_view rawValue(AppearanceMode mode);
std::optional<AppearanceMode> appearanceModeFromRawValue(std::string_view raw);
// "System", "Light", "Cream", "Dark".
std::string_view title(AppearanceMode mode);
// Icon names shown beside the titles: "circle.lefthalf.filled", "sun.max", "cup.and.saucer", "moon".
std::string_view symbol(AppearanceMode mode);
// system follows the desktop; light and cream are light; dark is dark. Cream's
// own colours (falling back to the light ones) are the theme's business.
WindowScheme windowScheme(AppearanceMode mode);

void to_json(nlohmann::json& json, AppearanceMode mode);
void to_json(nlohmann::ordered_json& json, AppearanceMode mode);
void from_json(const nlohmann::json& json, AppearanceMode& mode);
void from_json(const nlohmann::ordered_json& json, AppearanceMode& mode);

}  // namespace talvero
