#pragma once
// One global shortcut, in the stored numbering: virtual key codes of the
// original keyboard layout tables (53 Escape, 49 Space, 8 C, 63 Fn) and Carbon
// modifier bits. The desktop layer translates to keysyms and X11/portal
// modifiers; Fn stands for the Right Ctrl key held alone (a PC keyboard's Fn
// key never reaches applications); command is Super, option Alt. The user
// sees the PC names: "Right Ctrl", "Ctrl+Alt+D".
// A plain value; every function is pure and thread-safe, apart from
// isHeldDown, which reads the keyboard through the given KeyboardState.

#include "talvero/DecodingError.h"
#include "talvero/ShortcutAction.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvero {

// Carbon modifier bits of KeyCombo::carbonModifiers.
inline constexpr std::uint32_t kCarbonCommand = 0x100;   // Super
inline constexpr std::uint32_t kCarbonShift = 0x200;     // Shift
inline constexpr std::uint32_t kCarbonOption = 0x800;    // Alt
inline constexpr std::uint32_t kCarbonControl = 0x1000;  // Ctrl
// The Fn flag, carried by the built-in Fn shortcut.
inline constexpr std::uint32_t kCarbonFunctionFlag = 0x800000;

// Key-state flags a KeyboardState reports (the event-flag numbering).
inline constexpr std::uint64_t kEventFlagShift = 0x20000;
inline constexpr std::uint64_t kEventFlagControl = 0x40000;
inline constexpr std::uint64_t kEventFlagOption = 0x80000;
inline constexpr std::uint64_t kEventFlagCommand = 0x100000;

// The live keyboard, as the desktop layer sees it (implemented there; fakes in tests).
class KeyboardState {
public:
    virtual ~KeyboardState() = default;
    // Modifier keys held now, as kEventFlag* bits.
    virtual std::uint64_t modifierFlags() const = 0;
    // Whether the key with this stored key code is down now (63, Fn, is Right Ctrl).
    virtual bool isKeyDown(std::uint16_t keyCode) const = 0;
};

struct KeyCombo {
    std::uint32_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;  // kCarbon* bits
    std::string display;                // the text made when recorded, e.g. "Alt+Shift+C"; see shownKeys
    bool usesFunction = false;          // Fn is held as part of the combination
    bool modifierOnly = false;          // a modifier alone, no ordinary key (the built-in Fn shortcut)

    // carbonModifiers without the Fn flag; 0 means the combination has no modifiers.
    std::uint32_t modifiersWithoutFunction() const { return carbonModifiers & ~kCarbonFunctionFlag; }

    // The combination used where none is stored for the action.
    static KeyCombo defaultCombo(ShortcutAction action);

    // The keys of a recorded combination as a PC keyboard names them: "Right
    // Ctrl" (the Fn flag), then "Ctrl", "Alt", "Shift", "Super" (always in this
    // order), then the key's name. The key's name is its fixed name for keys
    // that type nothing ("Esc", "F5", "Page Up"), else `characters` (what the
    // key types without modifiers) in upper case, else what the key types on
    // a US layout, else "Key <code>". Empty characters count as none. The Fn
    // key alone (code 63 with usesFunction) is just "Right Ctrl".
    static std::vector<std::string> displayKeys(std::uint32_t keyCode, std::optional<std::string_view> characters,
                                                std::uint32_t carbonModifiers, bool usesFunction);
    // displayKeys joined by "+": "Ctrl+Alt+D", "Right Ctrl".
    static std::string displayString(std::uint32_t keyCode, std::optional<std::string_view> characters,
                                     std::uint32_t carbonModifiers, bool usesFunction);

    // The keys shown for this combination, made again from its codes, so a
    // display stored by an older version ("⌥ ⇧ C", "Fn") shows as today's.
    // The stored display only supplies the name of a character key, which
    // depends on the layout it was recorded with.
    std::vector<std::string> shownKeys() const;
    // shownKeys joined by "+".
    std::string shownText() const;

    // Every modifier named in carbonModifiers is held (others may be too; the Fn
    // flag is not tested) and the key is down. A key code above 0xFFFF names no
    // key and is never held.
    static bool isHeldDown(std::uint32_t keyCode, std::uint32_t carbonModifiers, const KeyboardState& keyboard);

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

// The function keys on which a combination without modifiers is accepted:
// 64, 79, 80, 90, 96 to 111, 113, 118, 120 and 122.
bool isFunctionKeyCode(std::uint32_t keyCode);

// The JSON object {"keyCode", "carbonModifiers", "display", "usesFunction",
// "modifierOnly"}, written in this order. Reading needs all five keys with
// their types (unsigned 32-bit integers, string, booleans) and ignores extra
// keys; anything else throws DecodingError naming the key.
void to_json(nlohmann::json& json, const KeyCombo& combo);
void to_json(nlohmann::ordered_json& json, const KeyCombo& combo);
void from_json(const nlohmann::json& json, KeyCombo& combo);
void from_json(const nlohmann::ordered_json& json, KeyCombo& combo);

}  // namespace talvero

template <>
struct std::hash<talvero::KeyCombo> {
    std::size_t operator()(const talvero::KeyCombo& combo) const noexcept;
};
