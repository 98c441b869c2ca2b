/*
 * Converts the cleanup switches to and from JSON through one table of keys and member pointers, so
 * both directions use the same names. Reading is strict: a missing key or a value that is not a
 * boolean throws, while unknown keys are ignored.
 */
#include "talvero/CustomCleanupRules.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <utility>

namespace talvero {
namespace {

// A switch without a row here is neither written nor read. Adding a row also makes its key
// required, so JSON saved without it no longer decodes.
constexpr std::array<std::pair<const char*, bool CustomCleanupRules::*>, 5> kCleanupSwitches{{
    {"removeFillers", &CustomCleanupRules::removeFillers},
    {"collapseRepeats", &CustomCleanupRules::collapseRepeats},
    {"capitalizeSentences", &CustomCleanupRules::capitalizeSentences},
    {"addParagraphs", &CustomCleanupRules::addParagraphs},
    {"ensureTerminalPunctuation", &CustomCleanupRules::ensureTerminalPunctuation},
}};

template <typename Json>
void writeCleanupRules(Json& json, const CustomCleanupRules& rules) {
    json = Json::object();
    for (const auto& [key, field] : kCleanupSwitches) json[key] = rules.*field;
}

template <typename Json>
CustomCleanupRules readCleanupRules(const Json& json) {
    if (!json.is_object()) throw DecodingError("CustomCleanupRules: expected an object");
    // Filled as a local and assigned by from_json only on success, so a throw leaves the caller's
    // rules unchanged.
    CustomCleanupRules rules;
    for (const auto& [key, field] : kCleanupSwitches) {
        const auto found = json.find(key);
        if (found == json.end()) throw DecodingError(std::string("CustomCleanupRules: missing key \"") + key + "\"");
        if (!found->is_boolean()) {
            throw DecodingError(std::string("CustomCleanupRules: \"") + key + "\" is not a boolean");
        }
        rules.*field = found->template get<bool>();
    }
    return rules;
}

}  // namespace

void to_json(nlohmann::json& json, const CustomCleanupRules& rules) { writeCleanupRules(json, rules); }
void to_json(nlohmann::ordered_json& json, const CustomCleanupRules& rules) { writeCleanupRules(json, rules); }
void from_json(const nlohmann::json& json, CustomCleanupRules& rules) { rules = readCleanupRules(json); }
void from_json(const nlohmann::ordered_json& json, CustomCleanupRules& rules) { rules = readCleanupRules(json); }

}  // namespace talvero
