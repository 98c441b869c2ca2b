#pragma once
// Names the desktop knows the application by. Constants only.

#include <string_view>

namespace talvero {

// Reverse-DNS application id: the desktop entry and autostart file names.
inline constexpr std::string_view kApplicationID = "com.talvero.voice";
// The name users see.
inline constexpr std::string_view kApplicationName = "Talvero Vurer";

}  // namespace talvero
