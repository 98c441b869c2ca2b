#pragma once
// Which keys type which characters in a keyboard layout: the xkb keymap the
// compositor hands every client. Text typed as these keys reaches the
// focused window as exactly these characters, since the compositor maps the
// keys back through the same keymap, in its current state: the active
// layout (xkb group) and the locks and latches the user set (Caps Lock, Num
// Lock, Shift Lock, a locked level). A client without the keyboard focus is
// told none of these by the keymap, so a layout is made for the state as far
// as the compositor tells it (inState): where part of it is unknown, a
// character counts only where one key types it in every state the keymap
// allows there (every layout, a lock on or off). Immutable once made, but
// for a cache of its key tables: safe to share between threads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct xkb_keymap;

namespace talvero::desktop {

// What the compositor tells of the keyboard's state; nothing where it tells nothing.
struct KeymapState {
    std::optional<std::uint32_t> layout;  // the active layout (xkb group), counted from 0
    std::optional<bool> capsLock;         // as the Caps Lock light shows it
    std::optional<bool> numLock;          // as the Num Lock light shows it
    friend bool operator==(const KeymapState&, const KeymapState&) = default;
};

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
    // carries); nothing when it does not compile. Its state is unknown.
    static std::shared_ptr<const KeyboardLayout> fromKeymap(std::string_view text);
    // From layout names ("de", "us,de"; the variant may be empty) and
    // options ("caps:shiftlock"), with the system's xkb rules; nothing when
    // they do not compile. In the state a keyboard starts in: the first
    // layout active, no lock on.
    static std::shared_ptr<const KeyboardLayout> fromNames(const std::string& layouts, const std::string& variants = {},
                                                           const std::string& options = {});

    // The same keymap in `state`.
    std::shared_ptr<const KeyboardLayout> inState(const KeymapState& state) const;
    const KeymapState& state() const { return state_; }
    // How many layouts (xkb groups) the keymap has.
    std::uint32_t layoutCount() const;

    // The stroke that types `character` in this state; a line break is
    // Return. Nothing when no key types it in every state this one may be.
    std::optional<Stroke> strokeFor(char32_t character) const;

    // Locks known to be on that keep a character of a text from being
    // typed (Caps Lock turns "é" into "É" on a French keyboard): the lock
    // keys that turn them off, struck once before the text and once after
    // it to turn them on again, and the layout in between.
    struct Lift {
        std::vector<int> lockKeys;
        std::shared_ptr<const KeyboardLayout> layout;
    };
    // Nothing when the text needs no lift, or no lift lets it be typed.
    std::optional<Lift> liftFor(std::string_view utf8) const;
    // Every character of the UTF-8 text has a stroke, as things are or with
    // a lift (an empty text does).
    bool canType(std::string_view utf8) const;
    // The key a command shortcut (Ctrl+V) names by `character`, struck
    // alone: the one that types it with no modifier and no lock on, in the
    // active layout (every layout where that is unknown). Nothing when there
    // is none.
    std::optional<Stroke> commandStrokeFor(char32_t character) const;

private:
    bool typesAsIs(std::string_view utf8) const;

    struct Keymap;
    struct Table;
    KeyboardLayout(std::shared_ptr<Keymap> keymap, KeymapState state);
    static std::shared_ptr<const KeyboardLayout> fromCompiled(xkb_keymap* keymap);

    std::shared_ptr<Keymap> keymap_;
    KeymapState state_;
    std::shared_ptr<const Table> strokes_;   // in state_
    std::shared_ptr<const Table> commands_;  // in the active layout, no lock on
};

}  // namespace talvero::desktop
