#include "platform/desktop/KeyTyper.h"

#include "X11BorrowedKeys.h"
#include "X11Display.h"
#include "X11HandPresses.h"
#include "X11HeldModifiers.h"
#include "X11KeyboardLocks.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::desktop {

namespace {

using x11::ErrorTrap;
using x11::LiftedLocks;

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
        : display_(std::move(display)), displayName_(DisplayString(display_.get())), wait_(options.modifierReleaseWait),
          held_(display_.get(), [announce = std::move(options.onModifierEvent)](int keycode, bool pressed) {
              if (announce) announce(keycode - x11::evdevKeycodeOffset, pressed);
          }),
          borrowed_(display_.get()), hands_(display_.get()) {}
    ~X11KeyTyper() override {
        ErrorTrap trap(display_.get());
        hands_.stop();
        held_.releasePressedBack();
    }

    bool type(std::string_view utf8) override {
        Display* display = display_.get();
        ErrorTrap trap(display);
        sentAny_ = false;
        if (!beginChunk()) return false;
        borrowed_.refresh();
        {
            const LiftedLocks locks(display, &hands_);
            const auto strokes = layoutStrokes();
            std::vector<KeySym> keysyms;
            for (const char32_t point : codePoints(utf8)) {
                if (const auto keysym = keysymForCharacter(point)) keysyms.push_back(*keysym);
            }
            // Characters the layout lacks get borrowed keys, as many as the spare
            // keys allow at once, all remapped before the first of them is typed:
            // clients read new key symbols lazily, after the mapping notice.
            for (std::size_t begin = 0; begin < keysyms.size();) {
                std::size_t end = begin;
                for (; end < keysyms.size(); ++end) {
                    if (!layoutStroke(strokes, keysyms[end]) && !borrowed_.reserve(keysyms[end])) break;
                }
                if (end == begin) return fail(TypingProblem::cannotType);  // no spare key at all
                borrowed_.commit();
                bool sent = true;
                for (std::size_t i = begin; i < end && sent; ++i) {
                    auto stroke = layoutStroke(strokes, keysyms[i]);
                    if (!stroke) stroke = KeyStroke{borrowed_.keyFor(keysyms[i]), false};
                    sentAny_ = sentAny_ || stroke->keycode != 0;
                    sent = stroke->keycode != 0 && strike(*stroke);
                }
                XFlush(display);
                borrowed_.struck();
                if (!sent) return fail(TypingProblem::notSent);
                begin = end;
            }
            if (hands_.endSpan().pressed) return fail(TypingProblem::keyPressed);
        }
        return !trap.failed() || fail(TypingProblem::notSent);
    }

    bool press(KeySymbol key, KeyModifiers modifiers) override {
        Display* display = display_.get();
        ErrorTrap trap(display);
        // Alone (a command shortcut), the press gives the user's keys back itself.
        const bool alone = !held_.inInsertion();
        bool sent = beginChunk();
        if (sent) {
            const LiftedLocks locks(display, &hands_);
            sent = pressWith(key, modifiers) || fail(TypingProblem::notSent);
            if (sent && hands_.endSpan().pressed) sent = fail(TypingProblem::keyPressed);
        }
        if (alone) endInsertion();
        return sent && (!trap.failed() || fail(TypingProblem::notSent));
    }

    // Borrowed keys stay lent (see X11BorrowedKeys.h).
    void finish() override {
        ErrorTrap trap(display_.get());
        endInsertion();
    }

    TypingProblem problem() const override { return problem_; }
    bool sentAnyCharacter() const override { return sentAny_; }

    // On a connection of its own: this thread may be typing meanwhile.
    bool waitForHeldKeys() override {
        const auto display = x11::openDisplay(displayName_);
        if (!display) return true;
        const auto deadline = std::chrono::steady_clock::now() + wait_;
        while (!x11::HeldModifiers::keysDown(display.get()).empty()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    bool fail(TypingProblem problem) {
        problem_ = problem;
        return false;
    }

    // Before a chunk's keys (caller holds an error trap): listens for the
    // user's presses from the insertion's first chunk on, and takes the keys
    // the user holds out of play; false when a lock key is down (a chunk
    // after the first finds one the user pressed during the insertion). The
    // span begins before the look at the keys held: a key pressed after that
    // look, on any keyboard, is heard among the chunk's keys.
    bool beginChunk() {
        problem_ = TypingProblem::none;
        const bool first = !held_.inInsertion();
        if (!hands_.listening()) hands_.start();
        hands_.beginSpan();
        if (held_.release()) return true;
        return fail(first ? TypingProblem::keyHeld : TypingProblem::keyPressed);
    }

    // Caller holds an error trap.
    void endInsertion() {
        hands_.stop();
        held_.restore();
    }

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
        for (KeyCode modifier : held) sent = send(modifier, true) && sent;
        sent = send(code, true) && sent;
        sent = send(code, false) && sent;
        for (auto it = held.rbegin(); it != held.rend(); ++it) sent = send(*it, false) && sent;
        XFlush(display);
        return sent;
    }

    // Every character the active layout group types without a borrowed key,
    // with no lock or latch on: on its first level, or its second with Shift.
    std::map<char32_t, KeyStroke> layoutStrokes() {
        std::map<char32_t, KeyStroke> strokes;
        Display* display = display_.get();
        XkbDescPtr keyboard = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        if (!keyboard) return strokes;
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code; ++code) {
            const auto keycode = static_cast<KeyCode>(code);
            if (borrowed_.lends(keycode)) continue;  // a borrowed key types its character as such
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

    bool strike(const KeyStroke& stroke) {
        Display* display = display_.get();
        const KeyCode shift = stroke.shift ? XKeysymToKeycode(display, XK_Shift_L) : 0;
        if (stroke.shift && shift == 0) return false;
        bool sent = true;
        if (shift) sent = send(shift, true) && sent;
        sent = send(stroke.keycode, true) && sent;
        sent = send(stroke.keycode, false) && sent;
        if (shift) sent = send(shift, false) && sent;
        return sent;
    }

    // One of a span's key events; its presses are told apart from another
    // program's on XTest's keyboard.
    bool send(KeyCode keycode, bool pressed) {
        if (pressed) hands_.pressing(keycode);
        return XTestFakeKeyEvent(display_.get(), keycode, pressed ? True : False, CurrentTime);
    }

    x11::DisplayPointer display_;
    std::string displayName_;
    std::chrono::milliseconds wait_;
    x11::HeldModifiers held_;
    x11::BorrowedKeys borrowed_;
    x11::HandPresses hands_;
    TypingProblem problem_ = TypingProblem::none;
    bool sentAny_ = false;  // the last type() struck a character's key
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
