#pragma once
// Keys with no symbol, lent to characters the layout lacks. An application
// looks a key's symbol up when it handles the key event, in the keymap of
// that moment, so a key given back while the application is still behind
// (busy, or far away over the network) loses its character. A key therefore
// stays lent to its character, and typing that character again changes no
// keymap, until another character needs the key (the one struck longest ago
// goes first), a new layout replaces the keymap, or this goes away. What is
// lent is recorded on the root window, so that a typer killed before it gave
// its keys back has them given back by the next one to start. Not
// thread-safe: one owner.

#include "X11LentKeyRecord.h"

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <vector>

namespace platform::desktop::x11 {

class BorrowedKeys {
public:
    // Gives back the keys a typer that is gone left lent, where they still
    // carry what was lent. Traps its own errors.
    explicit BorrowedKeys(Display* display);
    // Gives every key still lent back, once the last one struck has had its
    // grace. Traps its own errors.
    ~BorrowedKeys();
    BorrowedKeys(const BorrowedKeys&) = delete;
    BorrowedKeys& operator=(const BorrowedKeys&) = delete;

    // Reads which keys are free and which still carry what they were lent
    // for (a new layout or another program may have replaced them). Call
    // before each text.
    void refresh();
    // Whether `keycode` is lent by this (its symbol is not the layout's).
    bool lends(KeyCode keycode) const;
    // Holds a key for `keysym` for the strokes to come: the one it has, a free
    // one, or the one struck longest ago that is not held. False when every
    // key is held (or there are none).
    bool reserve(KeySym keysym);
    // Puts the reserved characters on their keys, waiting first for a key
    // taken from another character to have had its grace. Caller holds an
    // error trap.
    void commit();
    // The key lent to `keysym`, 0 when none.
    KeyCode keyFor(KeySym keysym) const;
    // The held keys were struck just now; they may be taken again later.
    void struck();

private:
    using Clock = std::chrono::steady_clock;
    struct Lent {
        KeyCode keycode = 0;
        KeySym keysym = NoSymbol;
        Clock::time_point struck{};
        bool held = false;
    };

    // Writes these symbols, one change request per run of adjacent keys:
    // every request makes every client reload its keymap.
    void remap(std::vector<LentKey> changes);
    void waitForGrace(Clock::time_point lastStruck);

    Display* display_;
    LentKeyRecord record_;
    std::vector<KeyCode> free_;  // lowest first; taken from the back
    std::vector<Lent> lent_;
    std::vector<LentKey> pending_;
    Clock::time_point graceOfTaken_{};  // last stroke of a key taken from another character
};

}  // namespace platform::desktop::x11
