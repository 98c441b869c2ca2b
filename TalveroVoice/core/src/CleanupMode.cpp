/*
 * Ties each cleanup mode to its raw string, title and summary in one table, which the lookups and
 * the JSON conversions read through shared row helpers.
 */
#include "talvero/CleanupMode.h"

#include "RawValues.h"

namespace talvero {
namespace {

using CleanupModeRow = detail::EnumRow<CleanupMode>;
// The symbol column holds the summary.
constexpr std::array<CleanupModeRow, 4> kCleanupModeRows{{
    {CleanupMode::verbatim, "verbatim", "Verbatim", "Exactly what the model heard."},
    {CleanupMode::light, "light", "Light cleanup", "Removes fillers and repeated words."},
    {CleanupMode::advanced, "advanced", "Advanced cleanup", "Light cleanup plus paragraphing."},
    {CleanupMode::custom, "custom", "Custom", "Your own on-device rules."},
}};

}  // namespace

const std::array<CleanupMode, 4>& allCleanupModes() {
    // Built from the table on the first call and kept until the program ends, so the returned
    // reference stays valid.
    static const auto cases = detail::casesOf(kCleanupModeRows);
    return cases;
}

std::string_view rawValue(CleanupMode mode) { return detail::rowOf(kCleanupModeRows, mode).raw; }

std::optional<CleanupMode> cleanupModeFromRawValue(std::string_view raw) {
    return detail::caseOfRaw(kCleanupModeRows, raw);
}

std::string_view title(CleanupMode mode) { return detail::rowOf(kCleanupModeRows, mode).title; }

std::string_view summary(CleanupMode mode) { return detail::rowOf(kCleanupModeRows, mode).symbol; }

// json and ordered_json are distinct types, and the library finds these functions through the
// enum's namespace, so each type has its own pair here.
void to_json(nlohmann::json& json, CleanupMode mode) { detail::encodeRaw(kCleanupModeRows, json, mode); }
void to_json(nlohmann::ordered_json& json, CleanupMode mode) { detail::encodeRaw(kCleanupModeRows, json, mode); }
void from_json(const nlohmann::json& json, CleanupMode& mode) {
    mode = detail::decodeRaw(kCleanupModeRows, json, "CleanupMode");
}
void from_json(const nlohmann::ordered_json& json, CleanupMode& mode) {
    mode = detail::decodeRaw(kCleanupModeRows, json, "CleanupMode");
}

}  // namespace talvero
