#pragma once
// The keyboards the X server lists, read one by one: XTest's own keyboard
// (what XTest's key events go down on) apart from the others, which are the
// user's hands.

#include <X11/Xlib.h>

#include <set>
#include <vector>

namespace platform::desktop::x11 {

// Whether the named input device is one of XTest's.
bool isXTestDevice(const char* name);

// The XInput device ids of the slave keyboards other than XTest's: the user's.
std::set<int> handKeyboards(Display* display);

// The XInput device ids of XTest's slave keyboards.
std::set<int> xtestKeyboards(Display* display);

// Those of `keys` that a keyboard other than XTest's holds. Caller holds an error trap.
std::vector<KeyCode> keysHeldByHands(Display* display, const std::vector<KeyCode>& keys);

// Every key XTest's keyboard holds. Caller holds an error trap.
std::vector<KeyCode> keysHeldByXTest(Display* display);

}  // namespace platform::desktop::x11
