#pragma once
// A dictation key as a user has it: the combination the settings store (the
// application's own numbering, see talvero/KeyCombo.h) and the keys the user's
// fingers press for it (evdev codes, modifiers first, let go in reverse).
#include "talvero/KeyCombo.h"

#include <vector>

namespace apptest {

struct UserKey {
    talvero::KeyCombo combo;
    std::vector<int> keys;

    // The built-in dictation key: Right Ctrl held alone.
    static UserKey rightCtrl();
    // Ctrl+Alt and a letter 'a'...'z'.
    static UserKey ctrlAlt(char letter);
    // Ctrl+Shift and a letter 'a'...'z'.
    static UserKey ctrlShift(char letter);
    // Alt+Space (what dictation asks a desktop portal for).
    static UserKey altSpace();
};

// How the dictation key is used: held while speaking, or tapped to start and again to stop.
enum class DictationMode { hold, toggle };

}  // namespace apptest
