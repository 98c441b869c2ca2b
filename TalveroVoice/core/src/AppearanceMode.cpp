/*
 * Keeps the appearance modes in one constant table from which lookups, texts and JSON conversion
 * are answered through the shared row helpers. Only the window scheme is decided apart from it, by
 * a switch, so a new mode needs both a row and a case.
 */
#include "talvero/AppearanceMode.h"

#include "RawValues.h"

namespace talvero {
namespace {

using AppearanceRow = detail::EnumRow<AppearanceMode>;
constexpr std::array<AppearanceRow, 4> kAppearanceModeRows{{
    {AppearanceMode::system, "system", "System", "circle.lefthalf.filled"},
    {AppearanceMode::light, "light", "Light", "sun.max"},
    {AppearanceMode::cream, "cream", "Cream", "cup.and.saucer"},
    {AppearanceMode::dark, "dark", "Dark", "moon"},
}};

}  // namespace

const std::array<AppearanceMode, 4>& allAppearanceModes() {
    static const auto cases = detail::casesOf(kAppearanceModeRows);
    return cases;
}

std::string_view rawValue(AppearanceMode mode) { return detail::rowOf(kAppearanceModeRows, mode).raw; }

std::optional<AppearanceMode> appearanceModeFromRawValue(std::string_view raw) {
    return detail::caseOfRaw(kAppearanceModeRows, raw);
}

std::string_view title(AppearanceMode mode) { return detail::rowOf(kAppearanceModeRows, mode).title; }

std::string_view symbol(AppearanceMode mode) { return detail::rowOf(kAppearanceModeRows, mode).symbol; }

// Maps four modes onto three schemes: cream shares the light scheme with light, so the mode cannot
// be recovered from the result.
WindowScheme windowScheme(AppearanceMode mode) {
    switch (mode) {
        case AppearanceMode::system: return WindowScheme::followSystem;
        case AppearanceMode::light:
        case AppearanceMode::cream: return WindowScheme::light;
        case AppearanceMode::dark: return WindowScheme::dark;
    }
    // Reached only by a value outside the named modes, such as one cast from an integer.
    return WindowScheme::followSystem;
}

// The plain and the ordered JSON are distinct types, so each needs its own pair of overloads; keep
// the pairs alike.
void to_json(nlohmann::json& json, AppearanceMode mode) { detail::encodeRaw(kAppearanceModeRows, json, mode); }
void to_json(nlohmann::ordered_json& json, AppearanceMode mode) { detail::encodeRaw(kAppearanceModeRows, json, mode); }
// The mode is assigned only after decoding returns, so an exception from decoding leaves it as it
// was.
void from_json(const nlohmann::json& json, AppearanceMode& mode) {
    mode = detail::decodeRaw(kAppearanceModeRows, json, "AppearanceMode");
}
void from_json(const nlohmann::ordered_json& json, AppearanceMode& mode) {
    mode = detail::decodeRaw(kAppearanceModeRows, json, "AppearanceMode");
}

}  // namespace talvero
