#include "talvero/KeyCombo.h"

#include "UnicodeText.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>
#include <utility>

namespace talvero {
namespace {

constexpr std::uint32_t kFunctionKeyCode = 63;

constexpr std::array<std::pair<std::uint32_t, std::string_view>, 21> kKeyNames{{
    {36, "Return"}, {48, "Tab"}, {49, "Space"}, {51, "Delete"}, {53, "Esc"},  {96, "F5"},   {97, "F6"},
    {98, "F7"},     {99, "F3"},  {100, "F8"},   {101, "F9"},    {103, "F11"}, {109, "F10"}, {111, "F12"},
    {118, "F4"},    {120, "F2"}, {122, "F1"},   {123, "←"},     {124, "→"},   {125, "↓"},   {126, "↑"},
}};

std::uint32_t keyComboNumber(const auto& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end()) throw DecodingError(std::string("KeyCombo: missing key \"") + key + "\"");
    if (found->is_number_unsigned() &&
        found->template get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
        return static_cast<std::uint32_t>(found->template get<std::uint64_t>());
    }
    throw DecodingError(std::string("KeyCombo: \"") + key + "\" is not an unsigned 32-bit integer");
}

bool keyComboFlag(const auto& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end()) throw DecodingError(std::string("KeyCombo: missing key \"") + key + "\"");
    if (!found->is_boolean()) throw DecodingError(std::string("KeyCombo: \"") + key + "\" is not a boolean");
    return found->template get<bool>();
}

template <typename Json>
void writeKeyCombo(Json& json, const KeyCombo& combo) {
    json = Json::object();
    json["keyCode"] = combo.keyCode;
    json["carbonModifiers"] = combo.carbonModifiers;
    json["display"] = combo.display;
    json["usesFunction"] = combo.usesFunction;
    json["modifierOnly"] = combo.modifierOnly;
}

template <typename Json>
KeyCombo readKeyCombo(const Json& json) {
    if (!json.is_object()) throw DecodingError("KeyCombo: expected an object");
    KeyCombo combo;
    combo.keyCode = keyComboNumber(json, "keyCode");
    combo.carbonModifiers = keyComboNumber(json, "carbonModifiers");
    const auto display = json.find("display");
    if (display == json.end()) throw DecodingError("KeyCombo: missing key \"display\"");
    if (!display->is_string()) throw DecodingError("KeyCombo: \"display\" is not a string");
    combo.display = display->template get<std::string>();
    combo.usesFunction = keyComboFlag(json, "usesFunction");
    combo.modifierOnly = keyComboFlag(json, "modifierOnly");
    return combo;
}

}  // namespace

KeyCombo KeyCombo::defaultCombo(ShortcutAction action) {
    switch (action) {
        case ShortcutAction::dictation: return KeyCombo{kFunctionKeyCode, kCarbonFunctionFlag, "Fn", true, true};
        case ShortcutAction::cancel: return KeyCombo{53, 0, "Esc", false, false};
        case ShortcutAction::cleanupSelection: return KeyCombo{8, kCarbonOption | kCarbonShift, "⌥ ⇧ C", false, false};
        case ShortcutAction::dictateFormat:
            return KeyCombo{49, kCarbonOption | kCarbonShift, "⌥ ⇧ Space", false, false};
    }
    return KeyCombo{};
}

std::string KeyCombo::displayString(std::uint32_t keyCode, std::optional<std::string_view> characters,
                                    std::uint32_t carbonModifiers, bool usesFunction) {
    std::string text;
    const auto add = [&text](std::string_view part) {
        if (!text.empty()) text += ' ';
        text += part;
    };
    if (usesFunction) add("Fn");
    if (carbonModifiers & kCarbonControl) add("⌃");
    if (carbonModifiers & kCarbonOption) add("⌥");
    if (carbonModifiers & kCarbonShift) add("⇧");
    if (carbonModifiers & kCarbonCommand) add("⌘");
    // The Fn key itself is already named by the first part.
    if (usesFunction && keyCode == kFunctionKeyCode) return text;
    for (const auto& [code, name] : kKeyNames) {
        if (code == keyCode) {
            add(name);
            return text;
        }
    }
    if (characters && !characters->empty()) {
        add(detail::toUtf8(detail::uppercased(detail::toUnicode(*characters))));
    } else {
        add("Key " + std::to_string(keyCode));
    }
    return text;
}

bool KeyCombo::isHeldDown(std::uint32_t keyCode, std::uint32_t carbonModifiers, const KeyboardState& keyboard) {
    if (keyCode > 0xFFFF) return false;
    constexpr std::array<std::pair<std::uint32_t, std::uint64_t>, 4> kNeeded{{
        {kCarbonCommand, kEventFlagCommand},
        {kCarbonOption, kEventFlagOption},
        {kCarbonShift, kEventFlagShift},
        {kCarbonControl, kEventFlagControl},
    }};
    const std::uint64_t held = keyboard.modifierFlags();
    for (const auto& [carbon, flag] : kNeeded) {
        if ((carbonModifiers & carbon) && !(held & flag)) return false;
    }
    return keyboard.isKeyDown(static_cast<std::uint16_t>(keyCode));
}

bool isFunctionKeyCode(std::uint32_t keyCode) {
    if (keyCode >= 96 && keyCode <= 111) return true;
    switch (keyCode) {
        case 64:
        case 79:
        case 80:
        case 90:
        case 113:
        case 118:
        case 120:
        case 122: return true;
        default: return false;
    }
}

void to_json(nlohmann::json& json, const KeyCombo& combo) { writeKeyCombo(json, combo); }
void to_json(nlohmann::ordered_json& json, const KeyCombo& combo) { writeKeyCombo(json, combo); }
void from_json(const nlohmann::json& json, KeyCombo& combo) { combo = readKeyCombo(json); }
void from_json(const nlohmann::ordered_json& json, KeyCombo& combo) { combo = readKeyCombo(json); }

}  // namespace talvero

std::size_t std::hash<talvero::KeyCombo>::operator()(const talvero::KeyCombo& combo) const noexcept {
    std::size_t value = std::hash<std::uint32_t>{}(combo.keyCode);
    const auto mix = [&value](std::size_t part) {
        value ^= part + 0x9e3779b97f4a7c15ULL + (value << 6) + (value >> 2);
    };
    mix(std::hash<std::uint32_t>{}(combo.carbonModifiers));
    mix(std::hash<std::string>{}(combo.display));
    mix(std::hash<bool>{}(combo.usesFunction));
    mix(std::hash<bool>{}(combo.modifierOnly));
    return value;
}
