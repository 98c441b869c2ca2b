#pragma once
// How a dictation's text reaches the user's field on a loaded KDE Wayland
// desktop: typed whole and said to be; or, where a key took so long that the
// window may have repeated it, copied whole to the clipboard with the log
// saying why, the field then holding at most a start of it. Main thread only.
#include "talvero/desktop/WaylandSeat.h"

#include <gtest/gtest.h>

#include <string>

namespace apptest {

// In the dictation's "dictation: transcribed" line: how the text was delivered.
inline constexpr const char* kTypedIntoTheField = "; typed into the focused window";
// The repeat guard's copy: typing stopped (or never began) on a key the window may have repeated.
inline constexpr const char* kCopiedForARepeat = "copied to the clipboard: a key may have repeated in the focused window";

// The dictation of `text` (as it arrives, a space after it if the user
// asked for one) just logged, `delivery` its line: typed (`copied` false),
// or copied for a repeat with all of `text` on `clipboard` (`copied` true,
// and the reason printed); anything else fails.
::testing::AssertionResult typedOrCopiedForARepeat(const std::string& delivery, const std::string& text,
                                                   talvero::desktop::WaylandSeat& clipboard, bool& copied);

// The field after `before` holds a start of `said`, that start's last key
// repeated any number of times, then `after`. Characters, not bytes: a
// repeated key may type a character of several bytes.
bool holdsAStartOfIt(const std::string& field, const std::string& before, const std::string& said,
                     const std::string& after);

}  // namespace apptest
