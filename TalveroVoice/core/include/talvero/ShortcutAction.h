#pragma once
// What a global shortcut triggers. Stored and encoded as its raw value.
// A plain value; every function is pure and thread-safe.

#include "talvero/DecodingError.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace talvero {

enum class ShortcutAction : std::uint8_t { dictation, cancel, cleanupSelection, dictateFormat };

// dictation, cancel, cleanupSelection, dictateFormat: also the order shortcuts are registered in.
const std::array<ShortcutAction, 4>& allShortcutActions();

// "dictation", "cancel", "cleanupSelection", "dictateFormat".
std::string_view rawValue(ShortcutAction action);
// Exact, case-sensitive match; anything else gives nothing.
std::optional<ShortcutAction> shortcutActionFromRawValue(std::string_view raw);
// "Dictation", "Cancel recording", "Clean up selected text", "Dictate and format".
std::string_view title(ShortcutAction action);

// JSON string of the raw value; an unknown text throws DecodingError.
void to_json(nlohmann::json& json, ShortcutAction action);
void to_json(nlohmann::ordered_json& json, ShortcutAction action);
void from_json(const nlohmann::json& json, ShortcutAction& action);
void from_json(const nlohmann::ordered_json& json, ShortcutAction& action);

}  // namespace talvero
