/*
 * Gives each settings pane its raw name, its picker label and the titles of its cards. Reading a
 * raw name back goes through allSettingsPanes, so a new pane must be added to that array as well
 * as to the switches. A value outside the enum falls past the switches and is treated as
 * essentials.
 */
#include "talvero/pages/SettingsPane.h"

namespace talvero::pages {

const std::array<SettingsPane, 4>& allSettingsPanes() {
    static constexpr std::array<SettingsPane, 4> panes{SettingsPane::essentials, SettingsPane::audio,
                                                        SettingsPane::app, SettingsPane::privacy};
    return panes;
}

// settingsPaneFromRawValue compares with these names, so after renaming one, text that holds the
// earlier name no longer matches.
std::string_view rawValue(SettingsPane pane) {
    switch (pane) {
        case SettingsPane::essentials: return "essentials";
        case SettingsPane::audio: return "audio";
        case SettingsPane::app: return "app";
        case SettingsPane::privacy: return "privacy";
    }
    return "essentials";
}

// The match is exact: "audio" finds the pane, while "Audio" and an empty text give nullopt, which
// leaves the fallback to the caller.
std::optional<SettingsPane> settingsPaneFromRawValue(std::string_view raw) {
    for (const auto pane : allSettingsPanes()) {
        if (rawValue(pane) == raw) return pane;
    }
    return std::nullopt;
}

std::string_view pickerLabel(SettingsPane pane) {
    switch (pane) {
        case SettingsPane::essentials: return "Essentials";
        case SettingsPane::audio: return "Audio";
        case SettingsPane::app: return "App";
        case SettingsPane::privacy: return "Privacy";
    }
    return "Essentials";
}

const std::vector<std::string_view>& settingsCardTitles(SettingsPane pane) {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<std::string_view> essentials{"Quick start", "Appearance", "Shortcuts", "Dictation",
                                                          "Live listening"};
    static const std::vector<std::string_view> audio{"Sound", "Vurer commands", "Model"};
    static const std::vector<std::string_view> app{"Style & vocabulary", "General", "iPhone"};
    static const std::vector<std::string_view> privacy{"History & privacy", "Permissions", "Data"};
    switch (pane) {
        case SettingsPane::essentials: return essentials;
        case SettingsPane::audio: return audio;
        case SettingsPane::app: return app;
        case SettingsPane::privacy: return privacy;
    }
    return essentials;
}

// A given version comes back as a view of the caller's own text, which must outlive the result. A
// missing or empty one gives the fixed text.
std::string_view settingsVersionText(std::optional<std::string_view> applicationVersion) {
    if (!applicationVersion || applicationVersion->empty()) return "0.1.0";
    return *applicationVersion;
}

}  // namespace talvero::pages
