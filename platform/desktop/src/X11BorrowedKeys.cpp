#include "X11BorrowedKeys.h"

#include "X11Display.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace platform::desktop::x11 {

namespace {

// Time an application gets to read a lent key's symbol before the key goes to
// another character or back to no symbol: Xlib takes a new mapping in as
// soon as it reads the notice off the wire, even when key events before it
// are still queued (300 ms was seen to fall short on a loaded machine). Only
// a text with more distinct missing characters than there are free keys, or
// quitting right after typing, waits for it.
constexpr auto borrowedKeyGrace = std::chrono::milliseconds(1000);
// Time clients get to take in new key symbols before the keys are pressed.
constexpr auto borrowedKeySettle = std::chrono::milliseconds(20);
// A lent key carries its character twice, with and without Shift.
constexpr int lentSymbolsPerKey = 2;

// The keysyms keys are lent for: printable characters (Latin-1, or Unicode
// beyond it); never a function or keypad key.
bool isLendable(KeySym keysym) {
    return (keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF) ||
           (keysym >= 0x01000100 && keysym <= 0x0110FFFF);
}

// The server's key symbols, every keycode's levels in a row.
class KeyboardMap {
public:
    explicit KeyboardMap(Display* display) {
        XDisplayKeycodes(display, &minimum, &maximum);
        map_ = XGetKeyboardMapping(display, static_cast<KeyCode>(minimum), maximum - minimum + 1, &perKey);
    }
    ~KeyboardMap() {
        if (map_) XFree(map_);
    }
    KeyboardMap(const KeyboardMap&) = delete;
    KeyboardMap& operator=(const KeyboardMap&) = delete;

    bool ok() const { return map_ && perKey > 0; }
    // Caller checks ok() and that `code` is within minimum..maximum.
    KeySym symbol(int code, int level) const { return map_[(code - minimum) * perKey + level]; }
    // Whether the key carries exactly what a lent key is given (remap()
    // below): a character's `keysym` with and without Shift, nothing else (the
    // server repeats the pair for its other groups). The keys of a layout do
    // not ("a" has "A" beside it, so a forged record naming it clears
    // nothing), nor a key another program changed since.
    bool carriesLent(int code, KeySym keysym) const {
        if (code < minimum || code > maximum || !isLendable(keysym)) return false;
        for (int k = 0; k < perKey; ++k) {
            const KeySym carried = symbol(code, k);
            if (k < lentSymbolsPerKey ? carried != keysym : carried != keysym && carried != NoSymbol) return false;
        }
        return true;
    }

    int minimum = 0;
    int maximum = 0;
    int perKey = 0;

private:
    KeySym* map_ = nullptr;
};

}  // namespace

BorrowedKeys::BorrowedKeys(Display* display) : display_(display), record_(display) {
    const auto& abandoned = record_.abandoned();
    if (abandoned.empty()) return;
    ErrorTrap trap(display_);
    const KeyboardMap map(display_);
    if (!map.ok()) return;
    std::vector<LentKey> changes;
    for (const auto& [keycode, keysym] : abandoned) {
        // A key a new layout took over is not ours to clear.
        if (map.carriesLent(keycode, keysym)) changes.emplace_back(keycode, NoSymbol);
    }
    remap(std::move(changes));
}

BorrowedKeys::~BorrowedKeys() {
    if (lent_.empty()) return;
    ErrorTrap trap(display_);
    refresh();  // a key a new layout took over is not ours to clear
    Clock::time_point lastStruck{};
    std::vector<LentKey> changes;
    for (const Lent& lent : lent_) {
        lastStruck = std::max(lastStruck, lent.struck);
        changes.emplace_back(lent.keycode, NoSymbol);
    }
    waitForGrace(lastStruck);
    remap(std::move(changes));
    XSync(display_, False);
}

void BorrowedKeys::refresh() {
    pending_.clear();
    graceOfTaken_ = {};
    free_.clear();
    const KeyboardMap map(display_);
    if (!map.ok()) return;
    std::erase_if(lent_, [&](const Lent& lent) { return !map.carriesLent(lent.keycode, lent.keysym); });
    for (Lent& lent : lent_) lent.held = false;
    for (int code = map.minimum; code <= map.maximum; ++code) {
        if (lends(static_cast<KeyCode>(code))) continue;
        bool empty = true;
        for (int k = 0; k < map.perKey && empty; ++k) empty = map.symbol(code, k) == NoSymbol;
        if (empty) free_.push_back(static_cast<KeyCode>(code));
    }
}

bool BorrowedKeys::lends(KeyCode keycode) const {
    return std::any_of(lent_.begin(), lent_.end(), [keycode](const Lent& lent) { return lent.keycode == keycode; });
}

bool BorrowedKeys::reserve(KeySym keysym) {
    for (Lent& lent : lent_) {
        if (lent.keysym != keysym) continue;
        lent.held = true;
        return true;
    }
    if (!free_.empty()) {
        lent_.push_back({free_.back(), keysym, {}, true});
        pending_.emplace_back(free_.back(), keysym);
        free_.pop_back();
        return true;
    }
    Lent* oldest = nullptr;
    for (Lent& lent : lent_) {
        if (!lent.held && (!oldest || lent.struck < oldest->struck)) oldest = &lent;
    }
    if (!oldest) return false;
    graceOfTaken_ = std::max(graceOfTaken_, oldest->struck);
    oldest->keysym = keysym;
    oldest->held = true;
    pending_.emplace_back(oldest->keycode, keysym);
    return true;
}

void BorrowedKeys::commit() {
    if (pending_.empty()) return;
    waitForGrace(graceOfTaken_);
    graceOfTaken_ = {};
    // Recorded before the remap, so that a crash between the two leaves no
    // new character unrecorded.
    std::vector<LentKey> lent;
    for (const Lent& key : lent_) lent.emplace_back(key.keycode, key.keysym);
    record_.write(lent);
    remap(std::exchange(pending_, {}));
    XSync(display_, False);
    std::this_thread::sleep_for(borrowedKeySettle);
}

KeyCode BorrowedKeys::keyFor(KeySym keysym) const {
    for (const Lent& lent : lent_) {
        if (lent.keysym == keysym) return lent.keycode;
    }
    return 0;
}

void BorrowedKeys::struck() {
    const auto now = Clock::now();
    for (Lent& lent : lent_) {
        if (!lent.held) continue;
        lent.struck = now;
        lent.held = false;
    }
}

void BorrowedKeys::remap(std::vector<LentKey> changes) {
    std::sort(changes.begin(), changes.end());
    for (std::size_t begin = 0; begin < changes.size();) {
        std::size_t end = begin + 1;
        while (end < changes.size() && changes[end].first == changes[end - 1].first + 1) ++end;
        std::vector<KeySym> symbols;  // the character with and without Shift
        for (std::size_t i = begin; i < end; ++i) {
            symbols.insert(symbols.end(), lentSymbolsPerKey, changes[i].second);
        }
        XChangeKeyboardMapping(display_, changes[begin].first, lentSymbolsPerKey, symbols.data(),
                               static_cast<int>(end - begin));
        begin = end;
    }
}

void BorrowedKeys::waitForGrace(Clock::time_point lastStruck) {
    if (lastStruck == Clock::time_point{}) return;
    std::this_thread::sleep_until(lastStruck + borrowedKeyGrace);
}

}  // namespace platform::desktop::x11
