/*
 * Converts shortcut actions to and from their raw names, titles and JSON form. Every conversion
 * goes through one table, so a new action needs an enum case, a row here and a larger array size.
 */
#include "talvero/ShortcutAction.h"

#include "RawValues.h"

namespace talvero {
namespace {

using ActionRow = detail::EnumRow<ShortcutAction>;
// The raw names are the keys of the saved shortcut table, so renaming one would orphan the combos
// users stored under it.
constexpr std::array<ActionRow, 4> kShortcutActionRows{{
    {ShortcutAction::dictation, "dictation", "Dictation", ""},
    {ShortcutAction::cancel, "cancel", "Cancel recording", ""},
    {ShortcutAction::cleanupSelection, "cleanupSelection", "Clean up selected text", ""},
    {ShortcutAction::dictateFormat, "dictateFormat", "Dictate and format", ""},
}};

}  // namespace

const std::array<ShortcutAction, 4>& allShortcutActions() {
    static const auto cases = detail::casesOf(kShortcutActionRows);
    return cases;
}

std::string_view rawValue(ShortcutAction action) { return detail::rowOf(kShortcutActionRows, action).raw; }

// Unknown text gives an empty optional rather than a default.
std::optional<ShortcutAction> shortcutActionFromRawValue(std::string_view raw) {
    return detail::caseOfRaw(kShortcutActionRows, raw);
}

std::string_view title(ShortcutAction action) { return detail::rowOf(kShortcutActionRows, action).title; }

void to_json(nlohmann::json& json, ShortcutAction action) { detail::encodeRaw(kShortcutActionRows, json, action); }
// nlohmann::json and ordered_json are distinct types, so each needs its own overload.
void to_json(nlohmann::ordered_json& json, ShortcutAction action) {
    detail::encodeRaw(kShortcutActionRows, json, action);
}
void from_json(const nlohmann::json& json, ShortcutAction& action) {
    action = detail::decodeRaw(kShortcutActionRows, json, "ShortcutAction");
}
void from_json(const nlohmann::ordered_json& json, ShortcutAction& action) {
    action = detail::decodeRaw(kShortcutActionRows, json, "ShortcutAction");
}

}  // namespace talvero
