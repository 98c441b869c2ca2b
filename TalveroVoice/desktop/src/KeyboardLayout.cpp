#include "talvero/desktop/KeyboardLayout.h"

#include <QString>

#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <utility>

namespace talvero::desktop {

namespace {

// An xkb keycode is the evdev code plus 8; X clients (through XWayland) get
// no key above 255.
constexpr xkb_keycode_t xkbOffset = 8;
constexpr xkb_keycode_t highestXKeycode = 255;

struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct StateDeleter {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
struct ContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
using Keymap = std::unique_ptr<xkb_keymap, KeymapDeleter>;
using State = std::unique_ptr<xkb_state, StateDeleter>;
using Context = std::unique_ptr<xkb_context, ContextDeleter>;

Context newContext() { return Context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES)); }

// The modifiers a key sets while held alone.
xkb_mod_mask_t modifiersOf(xkb_keymap* keymap, int evdevCode) {
    const State state(xkb_state_new(keymap));
    if (!state) return 0;
    xkb_state_update_key(state.get(), static_cast<xkb_keycode_t>(evdevCode) + xkbOffset, XKB_KEY_DOWN);
    return xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
}

bool isKeypadKey(xkb_keymap* keymap, xkb_keycode_t key) {
    const xkb_keysym_t* symbols = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &symbols) < 1) return false;
    return symbols[0] >= XKB_KEY_KP_Space && symbols[0] <= XKB_KEY_KP_Equal;
}

// Control characters are not text, apart from Return and Tab.
bool isTypedText(char32_t character) {
    return character == U'\r' || character == U'\t' || (character >= 0x20 && character != 0x7f);
}

}  // namespace

std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromKeymap(std::string_view text) {
    const Context context = newContext();
    if (!context) return nullptr;
    // xkbcommon wants the text NUL-terminated.
    const std::string terminated(text.substr(0, text.find('\0')));
    const Keymap keymap(xkb_keymap_new_from_string(context.get(), terminated.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                   XKB_KEYMAP_COMPILE_NO_FLAGS));
    return keymap ? fromCompiled(keymap.get()) : nullptr;
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromNames(const std::string& layouts, const std::string& variants) {
    const Context context = newContext();
    if (!context) return nullptr;
    const xkb_rule_names names{nullptr, nullptr, layouts.c_str(), variants.c_str(), nullptr};
    const Keymap keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    return keymap ? fromCompiled(keymap.get()) : nullptr;
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromCompiled(xkb_keymap* keymap) {
    const State state(xkb_state_new(keymap));
    if (!state) return nullptr;
    const xkb_mod_mask_t shift = modifiersOf(keymap, KEY_LEFTSHIFT);
    // AltGr, where the layout has a third level.
    const xkb_mod_mask_t levelThree = modifiersOf(keymap, KEY_RIGHTALT);
    // Fewest modifiers first, so each character takes its plainest key.
    const std::array<std::pair<xkb_mod_mask_t, std::vector<int>>, 4> holds = {{
        {0, {}},
        {shift, {KEY_LEFTSHIFT}},
        {levelThree, {KEY_RIGHTALT}},
        {shift | levelThree, {KEY_LEFTSHIFT, KEY_RIGHTALT}},
    }};
    const xkb_layout_index_t groups = xkb_keymap_num_layouts(keymap);
    const auto typed = [&](xkb_keycode_t key, xkb_mod_mask_t mods, xkb_layout_index_t group) {
        xkb_state_update_mask(state.get(), mods, 0, 0, 0, 0, group);
        return static_cast<char32_t>(xkb_state_key_get_utf32(state.get(), key));
    };

    std::shared_ptr<KeyboardLayout> layout(new KeyboardLayout);
    // The keypad's keys last: some applications read them as keypad keys.
    for (const bool keypad : {false, true}) {
        for (const auto& [mods, modifierKeys] : holds) {
            if (!modifierKeys.empty() && mods == 0) continue;  // the layout has no such modifier
            const xkb_keycode_t last = std::min(xkb_keymap_max_keycode(keymap), highestXKeycode);
            for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
                if (isKeypadKey(keymap, key) != keypad) continue;
                const char32_t character = typed(key, mods, 0);
                if (!isTypedText(character) || layout->strokes_.count(character)) continue;
                bool everyGroup = true;
                for (xkb_layout_index_t group = 1; group < groups && everyGroup; ++group) {
                    everyGroup = typed(key, mods, group) == character;
                }
                if (everyGroup) {
                    layout->strokes_[character] = Stroke{static_cast<int>(key - xkbOffset), modifierKeys};
                }
            }
        }
    }
    return layout;
}

std::optional<KeyboardLayout::Stroke> KeyboardLayout::strokeFor(char32_t character) const {
    if (character == U'\n') character = U'\r';
    const auto found = strokes_.find(character);
    if (found == strokes_.end()) return std::nullopt;
    return found->second;
}

bool KeyboardLayout::canType(std::string_view utf8) const {
    const QList<uint> characters = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4();
    for (const uint character : characters) {
        if (!strokeFor(static_cast<char32_t>(character))) return false;
    }
    return true;
}

}  // namespace talvero::desktop
