#pragma once
// Which spare keys a typer has lent, written on the root window, so that a
// typer that dies without giving them back (killed, crashed) does not leave
// them taken for the rest of the X session: the next typer to start gives
// back what a typer that is gone left recorded. Each typer's records name a
// small window of its own as their owner; the window goes with the typer's
// connection, which tells a typer that is gone from one that still types.
// Not thread-safe: one owner.

#include <X11/Xlib.h>

#include <utility>
#include <vector>

namespace platform::desktop::x11 {

// A spare key and the symbol lent to it.
using LentKey = std::pair<KeyCode, KeySym>;

class LentKeyRecord {
public:
    // Takes out the records of typers that are gone (see abandoned()). Traps
    // its own errors.
    explicit LentKeyRecord(Display* display);
    // Removes this typer's records.
    ~LentKeyRecord();
    LentKeyRecord(const LentKeyRecord&) = delete;
    LentKeyRecord& operator=(const LentKeyRecord&) = delete;

    // What typers that were gone at the start had lent; for the caller to give back.
    const std::vector<LentKey>& abandoned() const { return abandoned_; }
    // Replaces this typer's records with `keys`.
    void write(const std::vector<LentKey>& keys);

private:
    struct Entry {
        Window owner = 0;
        LentKey key;
    };
    std::vector<LentKey> takeAbandoned();
    // Every typer's records, and the rewrite of them; call under a server grab.
    std::vector<Entry> readAll();
    void writeAll(const std::vector<Entry>& entries);
    bool ownerAlive(Window owner);

    Display* display_;
    Atom atom_;
    std::vector<LentKey> abandoned_;
    Window owner_;
    bool written_ = false;  // this typer has records out there
};

}  // namespace platform::desktop::x11
