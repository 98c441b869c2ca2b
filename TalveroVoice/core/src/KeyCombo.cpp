/*
 * Turns a key combination into the names a user reads, and moves it to and from JSON. displayKeys
 * collects names for the held modifiers and then for the key itself; displayString and shownText
 * join such lists with "+". shownKeys takes the character out of a stored display text and passes
 * it through displayKeys again, so texts in the older symbol form come out with the present names.
 * The JSON templates serve both nlohmann object types and refuse incomplete or mistyped input with
 * DecodingError. The code keeps no changing state.
 */
#include "talvero/KeyCombo.h"

#include "KeyNameTable.h"
#include "UnicodeText.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace talvero {
namespace {

// The key code of the default dictation key, which modifierOfKey counts as the function modifier
// just like code 62.
constexpr std::uint32_t kFunctionKeyCode = 63;

struct ModifierName {
    std::uint32_t bit;
    std::string_view name;       // as shown now
    std::string_view formerName;  // as displays stored by older versions wrote it
};

// In display order; the Fn flag (Right Ctrl) comes first.
constexpr std::array<ModifierName, 5> kModifierNames{{
    {kCarbonFunctionFlag, "Right Ctrl", "Fn"},
    {kCarbonControl, "Ctrl", "\u2303"},
    {kCarbonOption, "Alt", "\u2325"},
    {kCarbonShift, "Shift", "\u21E7"},
    {kCarbonCommand, "Super", "\u2318"},
}};

// The modifier a modifier key stands for, so "Alt" held as Alt is not named twice.
std::uint32_t modifierOfKey(std::uint32_t keyCode) {
    // Left and right keys share one modifier, except Ctrl: 59 is plain Ctrl, while 62 and 63 give
    // the function flag. 0 means the key is no modifier, Caps Lock (57) included.
    switch (keyCode) {
        case 54:
        case 55: return kCarbonCommand;
        case 56:
        case 60: return kCarbonShift;
        case 58:
        case 61: return kCarbonOption;
        case 59: return kCarbonControl;
        case 62:
        case kFunctionKeyCode: return kCarbonFunctionFlag;
        default: return 0;
    }
}

// The function modifier is read from usesFunction, so its bit in carbonModifiers has no effect
// here. The views point at string literals and stay valid after the call.
std::vector<std::string_view> modifierParts(std::uint32_t carbonModifiers, bool usesFunction, bool former) {
    std::vector<std::string_view> parts;
    for (const ModifierName& modifier : kModifierNames) {
        const bool held = modifier.bit == kCarbonFunctionFlag ? usesFunction : (carbonModifiers & modifier.bit) != 0;
        if (held) parts.push_back(former ? modifier.formerName : modifier.name);
    }
    return parts;
}

std::string joined(const std::vector<std::string_view>& parts, char separator) {
    std::string text;
    for (const std::string_view part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

// The character key's name a stored display ends with, after the modifiers
// as this or an older version wrote them; nothing when it does not fit.
std::optional<std::string> storedKeyName(const KeyCombo& combo) {
    // The present "+" form is tried first, then the older form with spaces. With Alt and Shift
    // held, "Alt+Shift+C" loses the prefix "Alt+Shift+" and leaves "C"; the older symbols for the
    // same two, each followed by a space, leave "C" as well.
    for (const bool former : {false, true}) {
        const auto parts = modifierParts(combo.carbonModifiers, combo.usesFunction, former);
        std::string prefix = joined(parts, former ? ' ' : '+');
        if (!prefix.empty()) prefix += former ? ' ' : '+';
        if (!combo.display.starts_with(prefix)) continue;
        // Cutting by the prefix's length, not at the last separator, keeps a key that is itself
        // "+": "Ctrl++" gives "+".
        std::string name = combo.display.substr(prefix.size());
        // "Key 10" and other texts with spaces are no character's name.
        if (!name.empty() && name.find(' ') == std::string::npos) return name;
    }
    return std::nullopt;
}

std::uint32_t keyComboNumber(const auto& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end()) throw DecodingError(std::string("KeyCombo: missing key \"") + key + "\"");
    // Negative numbers, fractions and values from 4294967296 up are refused, so the cast below
    // loses nothing. A json value built in code from a signed int is refused too, since the
    // library stores it as signed.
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

// ordered_json keeps the order of these assignments in its output, while plain json sorts its
// keys. The names must match those readKeyCombo looks up.
template <typename Json>
void writeKeyCombo(Json& json, const KeyCombo& combo) {
    json = Json::object();
    json["keyCode"] = combo.keyCode;
    json["carbonModifiers"] = combo.carbonModifiers;
    json["display"] = combo.display;
    json["usesFunction"] = combo.usesFunction;
    json["modifierOnly"] = combo.modifierOnly;
}

// All five keys are required and unknown ones are ignored. The display is taken as it stands,
// without a check against the key code.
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
        case ShortcutAction::dictation:
            return KeyCombo{kFunctionKeyCode, kCarbonFunctionFlag, "Right Ctrl", true, true};
        case ShortcutAction::cancel: return KeyCombo{53, 0, "Esc", false, false};
        case ShortcutAction::cleanupSelection:
            return KeyCombo{8, kCarbonOption | kCarbonShift, "Alt+Shift+C", false, false};
        case ShortcutAction::dictateFormat:
            return KeyCombo{49, kCarbonOption | kCarbonShift, "Alt+Shift+Space", false, false};
    }
    // Reached for an action value outside the cases above.
    return KeyCombo{};
}

std::vector<std::string> KeyCombo::displayKeys(std::uint32_t keyCode, std::optional<std::string_view> characters,
                                               std::uint32_t carbonModifiers, bool usesFunction) {
    std::vector<std::string> keys;
    for (const std::string_view part : modifierParts(carbonModifiers, usesFunction, false)) keys.emplace_back(part);
    // A modifier key held as its own modifier is already named (the Fn key alone is "Right Ctrl").
    const std::uint32_t ownModifier = modifierOfKey(keyCode);
    // Alt (58) held with the Alt modifier gives just "Alt". Without that modifier the test fails
    // and the fixed table names the key. For an ordinary key ownModifier is 0, so the test fails
    // as well.
    if (ownModifier == kCarbonFunctionFlag ? usesFunction : (ownModifier & carbonModifiers) != 0) return keys;
    if (const auto name = detail::fixedKeyName(keyCode)) {
        keys.emplace_back(*name);
    } else if (characters && !characters->empty()) {
        keys.push_back(detail::toUtf8(detail::uppercased(detail::toUnicode(*characters))));
    } else if (const auto usName = detail::usLayoutKeyName(keyCode)) {
        keys.emplace_back(*usName);
    } else {
        // Code 10, for example, stands in neither table and becomes "Key 10" when no characters
        // are given.
        keys.push_back("Key " + std::to_string(keyCode));
    }
    return keys;
}

std::string KeyCombo::displayString(std::uint32_t keyCode, std::optional<std::string_view> characters,
                                    std::uint32_t carbonModifiers, bool usesFunction) {
    const auto keys = displayKeys(keyCode, characters, carbonModifiers, usesFunction);
    // The views borrow from keys, which therefore has to outlive the join.
    return joined(std::vector<std::string_view>(keys.begin(), keys.end()), '+');
}

std::vector<std::string> KeyCombo::shownKeys() const {
    // A fixed key takes its name from the table whatever the stored text says. For a character key
    // whose text does not fit, displayKeys falls back to the US layout name.
    const auto stored = detail::fixedKeyName(keyCode) ? std::nullopt : storedKeyName(*this);
    return displayKeys(keyCode, stored, carbonModifiers, usesFunction);
}

std::string KeyCombo::shownText() const {
    const auto keys = shownKeys();
    return joined(std::vector<std::string_view>(keys.begin(), keys.end()), '+');
}

bool KeyCombo::isHeldDown(std::uint32_t keyCode, std::uint32_t carbonModifiers, const KeyboardState& keyboard) {
    // isKeyDown takes 16 bits; without this check 65536 would wrap round and ask about key 0.
    if (keyCode > 0xFFFF) return false;
    constexpr std::array<std::pair<std::uint32_t, std::uint64_t>, 4> kNeeded{{
        {kCarbonCommand, kEventFlagCommand},
        {kCarbonOption, kEventFlagOption},
        {kCarbonShift, kEventFlagShift},
        {kCarbonControl, kEventFlagControl},
    }};
    // Read once, so that all four modifiers are judged by the same state. Further modifiers held
    // beyond those asked for do not matter, and the function flag is not looked at.
    const std::uint64_t held = keyboard.modifierFlags();
    for (const auto& [carbon, flag] : kNeeded) {
        if ((carbonModifiers & carbon) && !(held & flag)) return false;
    }
    return keyboard.isKeyDown(static_cast<std::uint16_t>(keyCode));
}

// Covers F1 to F20. The function modifier's own code, 63, is not among them.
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
// The target is assigned after reading has succeeded, so a DecodingError leaves it as it was.
void from_json(const nlohmann::json& json, KeyCombo& combo) { combo = readKeyCombo(json); }
void from_json(const nlohmann::ordered_json& json, KeyCombo& combo) { combo = readKeyCombo(json); }

}  // namespace talvero

// The display text counts too: the same keys stored with different texts will normally hash
// differently.
std::size_t std::hash<talvero::KeyCombo>::operator()(const talvero::KeyCombo& combo) const noexcept {
    std::size_t value = std::hash<std::uint32_t>{}(combo.keyCode);
    const auto mix = [&value](std::size_t part) {
        // The shifts feed the value so far into the next step, so the order of the mix calls
        // affects the result.
        value ^= part + 0x9e3779b97f4a7c15ULL + (value << 6) + (value >> 2);
    };
    mix(std::hash<std::uint32_t>{}(combo.carbonModifiers));
    mix(std::hash<std::string>{}(combo.display));
    mix(std::hash<bool>{}(combo.usesFunction));
    mix(std::hash<bool>{}(combo.modifierOnly));
    return value;
}
