#include "platform/desktop/KeyTyper.h"

#include "X11Display.h"
#include "X11HeldModifiers.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace platform::desktop {

namespace {

using x11::ErrorTrap;

// Time the receiving application gets to read a borrowed key's symbol before
// the key is given back: Xlib takes a new mapping in as soon as it reads the
// notice off the wire, even when key events before it are still queued, so a
// busy client needs this long to catch up (300 ms was seen to fall short on a
// loaded machine: the client then read earlier keys as the new symbols). Only
// text with more distinct missing characters than there are spare keys pays it.
constexpr auto borrowedKeyGrace = std::chrono::milliseconds(1000);
// Time clients get to take in new key symbols before the keys are pressed.
constexpr auto borrowedKeySettle = std::chrono::milliseconds(20);

// One key and whether Shift selects the character on it.
struct KeyStroke {
    KeyCode keycode = 0;
    bool shift = false;
};

// Decodes UTF-8 into code points; invalid bytes become U+FFFD.
std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        char32_t point = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        if (!valid || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            points.push_back(0xFFFD);
            i += 1;
            continue;
        }
        points.push_back(point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

// The keysym that stands for a character; nothing for control characters
// other than line breaks and tabs.
std::optional<KeySym> keysymForCharacter(char32_t point) {
    if (point == U'\n') return XK_Return;
    if (point == U'\t') return XK_Tab;
    if (point < 0x20 || point == 0x7F || (point >= 0x80 && point < 0xA0)) return std::nullopt;
    if (point < 0x100) return static_cast<KeySym>(point);
    return static_cast<KeySym>(0x01000000 | point);
}

class X11KeyTyper final : public KeyTyper {
public:
    X11KeyTyper(x11::DisplayPointer display, X11TypingOptions options)
        : display_(std::move(display)), wait_(options.modifierReleaseWait),
          held_(display_.get(), [announce = std::move(options.onModifierEvent)](int keycode, bool pressed) {
              if (announce) announce(keycode - x11::evdevKeycodeOffset, pressed);
          }) {
        findSpareKeys();
    }
    ~X11KeyTyper() override { finish(); }

    bool type(std::string_view utf8) override {
        Display* display = display_.get();
        const auto strokes = layoutStrokes();
        ErrorTrap trap(display);
        held_.release(wait_);
        std::vector<KeySym> keysyms;
        for (const char32_t point : codePoints(utf8)) {
            if (const auto keysym = keysymForCharacter(point)) keysyms.push_back(*keysym);
        }
        // Characters the layout lacks get borrowed keys, as many as the spare
        // keys allow at once, all remapped before the first of them is typed:
        // clients read new key symbols lazily, after the mapping notice.
        for (std::size_t begin = 0; begin < keysyms.size();) {
            std::size_t end = begin;
            std::vector<KeySym> toBorrow;
            for (; end < keysyms.size(); ++end) {
                const KeySym keysym = keysyms[end];
                if (layoutStroke(strokes, keysym) || borrowed_.count(keysym)) continue;
                if (std::find(toBorrow.begin(), toBorrow.end(), keysym) != toBorrow.end()) continue;
                if (borrowed_.size() + toBorrow.size() == spare_.size()) {
                    if (end == begin) returnBorrowedKeys();  // all lent out by earlier text
                    if (borrowed_.size() + toBorrow.size() == spare_.size()) break;
                }
                toBorrow.push_back(keysym);
            }
            if (end == begin) return false;  // no spare key at all
            if (!borrowKeys(toBorrow)) return false;
            for (std::size_t i = begin; i < end; ++i) {
                auto stroke = layoutStroke(strokes, keysyms[i]);
                if (!stroke) stroke = KeyStroke{borrowed_.at(keysyms[i]), false};
                if (!strike(*stroke)) return false;
            }
            XFlush(display);
            begin = end;
        }
        return !trap.failed();
    }

    bool press(KeySymbol key, KeyModifiers modifiers) override {
        Display* display = display_.get();
        ErrorTrap trap(display);
        // Alone (a command shortcut), the press gives the user's keys back itself.
        const bool alone = !held_.holdsReleasedKeys();
        held_.release(wait_);
        const bool sent = pressWith(key, modifiers);
        if (alone) held_.restore();
        return sent && !trap.failed();
    }

    void finish() override {
        ErrorTrap trap(display_.get());
        held_.restore();
        if (!borrowed_.empty()) returnBorrowedKeys();
    }

private:
    // Caller holds an error trap.
    bool pressWith(KeySymbol key, KeyModifiers modifiers) {
        Display* display = display_.get();
        std::vector<KeyCode> held;
        const std::pair<bool, KeySym> wanted[] = {{modifiers.control, XK_Control_L},
                                                  {modifiers.shift, XK_Shift_L},
                                                  {modifiers.alt, XK_Alt_L},
                                                  {modifiers.super, XK_Super_L}};
        for (const auto& [on, symbol] : wanted) {
            if (!on) continue;
            const KeyCode code = XKeysymToKeycode(display, symbol);
            if (code == 0) return false;
            held.push_back(code);
        }
        const KeyCode code = XKeysymToKeycode(display, key);
        if (code == 0) return false;
        bool sent = true;
        for (KeyCode modifier : held) sent = XTestFakeKeyEvent(display, modifier, True, CurrentTime) && sent;
        sent = XTestFakeKeyEvent(display, code, True, CurrentTime) && sent;
        sent = XTestFakeKeyEvent(display, code, False, CurrentTime) && sent;
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            sent = XTestFakeKeyEvent(display, *it, False, CurrentTime) && sent;
        }
        XFlush(display);
        return sent;
    }

    // Caller holds an error trap.
    void returnBorrowedKeys() {
        Display* display = display_.get();
        XSync(display, False);
        std::this_thread::sleep_for(borrowedKeyGrace);
        for (const auto& [keysym, keycode] : borrowed_) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(display, keycode, 2, none, 1);
        }
        borrowed_.clear();
        nextSpare_ = 0;
        XSync(display, False);
    }

    // Keys with no symbol at all: free to borrow.
    void findSpareKeys() {
        Display* display = display_.get();
        int minimum = 0;
        int maximum = 0;
        XDisplayKeycodes(display, &minimum, &maximum);
        int perKey = 0;
        KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minimum), maximum - minimum + 1, &perKey);
        if (!map) return;
        for (int code = maximum; code >= minimum; --code) {
            bool empty = true;
            for (int k = 0; k < perKey && empty; ++k) empty = map[(code - minimum) * perKey + k] == NoSymbol;
            if (empty) spare_.push_back(static_cast<KeyCode>(code));
        }
        XFree(map);
    }

    // Every character the current layout group types without a borrowed key:
    // on its first level, or its second with Shift.
    std::map<char32_t, KeyStroke> layoutStrokes() {
        std::map<char32_t, KeyStroke> strokes;
        Display* display = display_.get();
        XkbDescPtr keyboard = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        if (!keyboard) return strokes;
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code; ++code) {
            const auto keycode = static_cast<KeyCode>(code);
            const int groups = XkbKeyNumGroups(keyboard, keycode);
            if (groups == 0) continue;
            const int group = state.group < groups ? state.group : 0;
            const XkbKeyTypePtr type = XkbKeyKeyType(keyboard, keycode, group);
            for (int level = 0; level < type->num_levels && level < 2; ++level) {
                if (level == 1 && !shiftSelectsSecondLevel(type)) continue;
                const KeySym symbol = XkbKeySymEntry(keyboard, keycode, level, group);
                const char32_t point = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(symbol));
                if (point == 0) continue;
                strokes.try_emplace(point, KeyStroke{keycode, level == 1});
            }
        }
        XkbFreeKeyboard(keyboard, 0, True);
        return strokes;
    }

    static bool shiftSelectsSecondLevel(XkbKeyTypePtr type) {
        for (int i = 0; i < type->map_count; ++i) {
            const XkbKTMapEntryRec& entry = type->map[i];
            if (entry.active && entry.level == 1 && entry.mods.mask == ShiftMask) return true;
        }
        return false;
    }

    // The key that types `keysym` in the current layout, if any.
    std::optional<KeyStroke> layoutStroke(const std::map<char32_t, KeyStroke>& strokes, KeySym keysym) {
        if (keysym == XK_Return || keysym == XK_Tab) {
            const KeyCode code = XKeysymToKeycode(display_.get(), keysym);
            return code ? std::optional<KeyStroke>(KeyStroke{code, false}) : std::nullopt;
        }
        const char32_t point = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
        if (auto found = strokes.find(point); found != strokes.end()) return found->second;
        return std::nullopt;
    }

    // Remaps free spare keys to these symbols, then gives clients time to
    // take the new mapping in.
    bool borrowKeys(const std::vector<KeySym>& keysyms) {
        if (keysyms.empty()) return true;
        Display* display = display_.get();
        for (const KeySym keysym : keysyms) {
            if (nextSpare_ == spare_.size()) return false;
            const KeyCode keycode = spare_[nextSpare_++];
            KeySym symbols[2] = {keysym, keysym};
            XChangeKeyboardMapping(display, keycode, 2, symbols, 1);
            borrowed_[keysym] = keycode;
        }
        XSync(display, False);
        std::this_thread::sleep_for(borrowedKeySettle);
        return true;
    }

    bool strike(const KeyStroke& stroke) {
        Display* display = display_.get();
        const KeyCode shift = stroke.shift ? XKeysymToKeycode(display, XK_Shift_L) : 0;
        if (stroke.shift && shift == 0) return false;
        bool sent = true;
        if (shift) sent = XTestFakeKeyEvent(display, shift, True, CurrentTime) && sent;
        sent = XTestFakeKeyEvent(display, stroke.keycode, True, CurrentTime) && sent;
        sent = XTestFakeKeyEvent(display, stroke.keycode, False, CurrentTime) && sent;
        if (shift) sent = XTestFakeKeyEvent(display, shift, False, CurrentTime) && sent;
        return sent;
    }

    x11::DisplayPointer display_;
    std::chrono::milliseconds wait_;
    x11::HeldModifiers held_;
    std::vector<KeyCode> spare_;
    std::size_t nextSpare_ = 0;
    std::map<KeySym, KeyCode> borrowed_;
};

}  // namespace

std::unique_ptr<KeyTyper> makeX11KeyTyper(const std::string& display, X11TypingOptions options) {
    auto connection = x11::openDisplay(display);
    if (!connection) return nullptr;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(connection.get(), &event, &error, &major, &minor)) return nullptr;
    return std::make_unique<X11KeyTyper>(std::move(connection), std::move(options));
}

}  // namespace platform::desktop
