/*
 * Looks up a key's name in a US keymap that xkbcommon compiles on the first call; later calls only
 * read it, whatever layout the user has set.
 */
#include "platform/desktop/KeyNames.h"

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace platform::desktop {

namespace {

// xkbcommon's compiled US layout, made once and only read afterwards.
struct UsLayout {
    // If either step fails keymap stays null, and every lookup then returns nothing.
    UsLayout() {
        context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
        if (!context) return;
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    ~UsLayout() {
        if (keymap) xkb_keymap_unref(keymap);
        if (context) xkb_context_unref(context);
    }
    // A copy would release the same context and keymap a second time.
    UsLayout(const UsLayout&) = delete;
    UsLayout& operator=(const UsLayout&) = delete;

    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
};

}  // namespace

std::optional<std::string> keyNameForEvdevCode(int evdevCode) {
    static const UsLayout layout;
    if (!layout.keymap || evdevCode < 0) return std::nullopt;
    const xkb_keysym_t* symbols = nullptr;
    // X keycodes are 8 above evdev codes: the C key, evdev 46, is looked up as 54 and gives "c".
    // The zeros are the first layout and its unshifted level.
    const int count = xkb_keymap_key_get_syms_by_level(layout.keymap, static_cast<xkb_keycode_t>(evdevCode + 8), 0,
                                                       0, &symbols);
    if (count < 1 || symbols[0] == XKB_KEY_NoSymbol) return std::nullopt;
    char name[64];
    if (xkb_keysym_get_name(symbols[0], name, sizeof name) <= 0) return std::nullopt;
    return std::string(name);
}

}  // namespace platform::desktop
