#pragma once
// The switches of the custom cleanup style (read only in custom mode).
// Stored under "customRules" as a JSON object of the five field names.
// A plain value; thread-safe as any const value.

#include "talvero/DecodingError.h"

#include <nlohmann/json_fwd.hpp>

#include <string_view>

namespace talvero {

struct CustomCleanupRules {
    bool removeFillers = true;               // "Remove fillers"
    bool collapseRepeats = true;             // "Collapse repeats"
    bool capitalizeSentences = true;         // "Capitalize sentences"
    bool addParagraphs = true;               // "Add paragraphs"
    bool ensureTerminalPunctuation = false;  // "Ensure final period"

    // The value used when nothing valid is stored: all on but the final period.
    static CustomCleanupRules defaults() { return CustomCleanupRules{}; }

    friend bool operator==(const CustomCleanupRules&, const CustomCleanupRules&) = default;
};

// {"removeFillers", "collapseRepeats", "capitalizeSentences", "addParagraphs",
// "ensureTerminalPunctuation"} with booleans, written in this order. Reading
// needs all five as booleans (extra keys are ignored); else DecodingError.
void to_json(nlohmann::json& json, const CustomCleanupRules& rules);
void to_json(nlohmann::ordered_json& json, const CustomCleanupRules& rules);
void from_json(const nlohmann::json& json, CustomCleanupRules& rules);
void from_json(const nlohmann::ordered_json& json, CustomCleanupRules& rules);

}  // namespace talvero
