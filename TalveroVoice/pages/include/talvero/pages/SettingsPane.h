#pragma once
// The settings page's four panes and which card stands in which, in order.
// Pure values and functions.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace talvero::pages {

enum class SettingsPane { essentials, audio, app, privacy };

// essentials, audio, app, privacy: the picker's order.
const std::array<SettingsPane, 4>& allSettingsPanes();
// "essentials", "audio", "app", "privacy".
std::string_view rawValue(SettingsPane pane);
// Exact match only.
std::optional<SettingsPane> settingsPaneFromRawValue(std::string_view raw);
// "Essentials", "Audio", "App", "Privacy".
std::string_view pickerLabel(SettingsPane pane);

// The cards of a pane, top to bottom, by title.
const std::vector<std::string_view>& settingsCardTitles(SettingsPane pane);

// The version shown in the header: the application's version, else "0.1.0".
std::string_view settingsVersionText(std::optional<std::string_view> applicationVersion);

}  // namespace talvero::pages
