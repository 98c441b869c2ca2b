#pragma once
// Which keys type which characters in a keyboard layout: the xkb keymap the
// compositor hands every client. Text typed as these keys reaches the
// focused window as exactly these characters, since the compositor maps the
// keys back through the same keymap. A client without the keyboard focus is
// not told which of several layouts is active, so a character counts only
// where one key types it in every layout of the keymap. Caps Lock is taken
// to be off. Immutable once made: safe to share between threads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct xkb_keymap;

namespace talvero::desktop {

class KeyboardLayout {
public:
    // One key press: the key's evdev code and the evdev codes of the
    // modifier keys held around it (Shift, AltGr), in pressing order.
    struct Stroke {
        int key = 0;
        std::vector<int> modifiers;
        friend bool operator==(const Stroke&, const Stroke&) = default;
    };

    // From a keymap in xkb's text form (what wl_keyboard's keymap event
    // carries); nothing when it does not compile.
    static std::shared_ptr<const KeyboardLayout> fromKeymap(std::string_view text);
    // From layout names ("de", "us,de"; the variant may be empty), with the
    // system's xkb rules; nothing when they do not compile.
    static std::shared_ptr<const KeyboardLayout> fromNames(const std::string& layouts, const std::string& variants = {});

    // The stroke that types `character`; a line break is Return. Nothing
    // when no key of the layout types it.
    std::optional<Stroke> strokeFor(char32_t character) const;
    // Every character of the UTF-8 text has a stroke (an empty text does).
    bool canType(std::string_view utf8) const;

private:
    KeyboardLayout() = default;
    static std::shared_ptr<const KeyboardLayout> fromCompiled(xkb_keymap* keymap);

    std::unordered_map<char32_t, Stroke> strokes_;
};

}  // namespace talvero::desktop
