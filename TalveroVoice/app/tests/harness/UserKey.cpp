/*
 * Pairs each dictation key's stored combination with the evdev keys that press it. The two use
 * different numberings, so a letter is looked up once in a table that holds both, and the named
 * makers add their modifiers in both forms.
 */
#include "UserKey.h"

#include <linux/input-event-codes.h>

#include <array>
#include <stdexcept>
#include <string>

namespace apptest {
namespace {

struct Letter {
    std::uint32_t keyCode;  // the stored (original platform's) virtual key code
    int evdev;
};

Letter letter(char c) {
    // a...z: the stored virtual key codes and the keys of a US keyboard.
    static constexpr std::array<Letter, 26> letters{{
        {0, KEY_A},  {11, KEY_B}, {8, KEY_C},  {2, KEY_D},  {14, KEY_E}, {3, KEY_F},  {5, KEY_G},
        {4, KEY_H},  {34, KEY_I}, {38, KEY_J}, {40, KEY_K}, {37, KEY_L}, {46, KEY_M}, {45, KEY_N},
        {31, KEY_O}, {35, KEY_P}, {12, KEY_Q}, {15, KEY_R}, {1, KEY_S},  {17, KEY_T}, {32, KEY_U},
        {9, KEY_V},  {13, KEY_W}, {7, KEY_X},  {16, KEY_Y}, {6, KEY_Z},
    }};
    // The check keeps the index within the table: 'c' gives 2, the entry {8, KEY_C}, while 'C' or
    // '1' throws.
    if (c < 'a' || c > 'z') throw std::invalid_argument(std::string("no letter key ") + c);
    return letters[static_cast<std::size_t>(c - 'a')];
}

// `modifiers` and `modifierKeys` name the same modifiers, once for the settings and once for the
// fingers; if they disagree, the keys pressed are not the shortcut stored.
UserKey withLetter(std::uint32_t modifiers, std::vector<int> modifierKeys, char c) {
    const Letter key = letter(c);
    const std::string characters(1, c);
    UserKey user{talvero::KeyCombo{key.keyCode, modifiers,
                                   talvero::KeyCombo::displayString(key.keyCode, characters, modifiers, false), false,
                                   false},
                 std::move(modifierKeys)};
    // The letter goes last so that the modifiers are already down when it is pressed: ctrlAlt('d')
    // stores key code 2 and presses left Ctrl, left Alt, D.
    user.keys.push_back(key.evdev);
    return user;
}

}  // namespace

// The combination is the application's own default; only the key pressed for it is stated here.
UserKey UserKey::rightCtrl() {
    return {talvero::KeyCombo::defaultCombo(talvero::ShortcutAction::dictation), {KEY_RIGHTCTRL}};
}

UserKey UserKey::ctrlAlt(char c) {
    return withLetter(talvero::kCarbonControl | talvero::kCarbonOption, {KEY_LEFTCTRL, KEY_LEFTALT}, c);
}

UserKey UserKey::ctrlShift(char c) {
    return withLetter(talvero::kCarbonControl | talvero::kCarbonShift, {KEY_LEFTCTRL, KEY_LEFTSHIFT}, c);
}

UserKey UserKey::altSpace() {
    // This is the space bar in the stored numbering; the key pressed is KEY_SPACE, from evdev's.
    constexpr std::uint32_t space = 49;
    return {talvero::KeyCombo{space, talvero::kCarbonOption,
                              talvero::KeyCombo::displayString(space, std::nullopt, talvero::kCarbonOption, false),
                              false, false},
            {KEY_LEFTALT, KEY_SPACE}};
}

}  // namespace apptest
