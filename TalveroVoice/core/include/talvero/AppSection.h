#pragma once
// The pages of the main window, in sidebar order, with their titles and
// symbol names. A plain value; every function is pure and thread-safe.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace talvero {

enum class AppSection : std::uint8_t {
    home,
    transcribe,
    noteTaker,
    calendar,
    history,
    insights,
    vocabulary,
    style,
    models,
    settings,
    about
};

// All eleven, home first and about last.
const std::array<AppSection, 11>& allAppSections();
// The case name: "home", "noteTaker", ...
std::string_view rawValue(AppSection section);
// Exact, case-sensitive raw value; a title ("Home") or other casing gives nothing.
std::optional<AppSection> appSectionFromRawValue(std::string_view raw);
// "Home", "Transcribe", "Notes", ...
std::string_view title(AppSection section);
// Symbol name of the icon: "house", "waveform", "note.text", ...
std::string_view symbolName(AppSection section);

}  // namespace talvero

template <>
struct std::hash<talvero::AppSection> {
    std::size_t operator()(talvero::AppSection section) const noexcept {
        return std::hash<std::string_view>{}(talvero::rawValue(section));
    }
};
