#pragma once
// Whether the user's hands press a key among the typer's keys. The server
// applies a key the user holds, or a lock the user sets, to synthetic keys
// too, so a key pressed while a chunk goes out may change the chunk's
// characters after it (Caps Lock tapped mid-chunk turns the rest round). Raw
// key presses (XInput2) of every keyboard are read on the typer's own
// connection, in the server's order with marks the typer places around a
// chunk's keys (a property written on a window of its own): a press heard
// between the two marks came among those keys. A press before the first mark
// came between chunks, where taking held keys out of play deals with it.
// XTest's keyboard carries the typer's own presses, and also those of any
// other program that types through XTest (an on-screen keyboard, a remote
// desktop): the typer tells each press it sends, and one heard there beyond
// those, in their order, is another's.
// The keyboard's lock changes that the user's keys cause (XKB state notices
// of no request) are heard the same way, in order with the marks.

#include <X11/Xlib.h>

#include <cstdint>
#include <cstddef>
#include <set>
#include <vector>

namespace platform::desktop::x11 {

class HandPresses {
public:
    // Traps its own errors, as does the destructor: call both with no trap held.
    explicit HandPresses(Display* display);
    ~HandPresses();
    HandPresses(const HandPresses&) = delete;
    HandPresses& operator=(const HandPresses&) = delete;

    // Listens from now on (an insertion begins). Caller holds an error trap.
    void start();
    // Stops listening and drops what was heard. Caller holds an error trap.
    void stop();
    bool listening() const { return listening_; }

    // What the user's hands did between two marks.
    struct Span {
        bool pressed = false;      // pressed a key that may change typed text (not Num Lock, Scroll Lock)
        unsigned int locksChanged = 0;  // the locked modifiers a key of theirs set or cleared
        unsigned int lockedAfter = 0;   // the locked modifiers as the last of those keys left them
    };
    // Marks where a span (a chunk's keys, putting the locks back) begins,
    // after the requests sent so far.
    void beginSpan();
    // The typer is about to press `keycode` through XTest in this span.
    void pressing(KeyCode keycode);
    // Marks where it ends, syncs, and tells what the hands did in between.
    Span endSpan();
    // What the hands did in the span so far (synced), which goes on.
    Span spanSoFar();

private:
    void mark();
    // Reads the events queued so far up to the last mark placed, into the span's.
    void readUpToLastMark();

    Display* display_;
    int opcode_ = 0;  // XInputExtension's; 0: no XInput 2, nothing is heard
    int xkbEvent_ = -1;  // XKEYBOARD's first event number
    Window window_ = 0;
    Atom markAtom_ = 0;
    bool listening_ = false;
    std::uint64_t marksPlaced_ = 0;
    std::uint64_t marksRead_ = 0;
    std::uint64_t spanBegins_ = 0;  // the mark that began the span
    Span span_;                      // what the hands did in it so far
    std::set<int> hands_;            // the slave keyboards other than XTest's
    std::set<int> xtest_;            // XTest's slave keyboards
    std::vector<KeyCode> ownPresses_;  // the typer's own in the span, in order
    std::size_t ownHeard_ = 0;         // how many of them were heard
    unsigned int locked_ = 0;        // the locked modifiers as the last lock change heard left them
};

}  // namespace platform::desktop::x11
