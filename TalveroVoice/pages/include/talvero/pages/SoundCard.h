#pragma once
// The "Sound" card's logic: the volume label, the four cue pickers, the
// names the sounds are shown by and the capsule position menu. Pure functions.

#include "talvero/CapsulePosition.h"
#include "talvero/Setting.h"

#include <string>
#include <string_view>
#include <vector>

namespace talvero {
class SettingsStore;
}

namespace talvero::pages {

// The volume in whole percent, truncated toward zero: 0.7 gives "70%", 1.5
// "150%". A value that is no finite number within a 64-bit whole number of
// percent gives "–%".
std::string volumeLabel(double volume);

struct CuePickerRow {
    std::string_view title;                       // "Start sound", ...
    Setting<std::string> SettingsStore::*setting;  // the cue's sound name
};

// Start, finish, cancel, needs attention: the rows 4 to 7 in order.
const std::vector<CuePickerRow>& cuePickerRows();

// "Preview " and the row title in lower case: "Preview needs attention".
std::string previewHelpText(std::string_view rowTitle);

// The name a sound is shown by: the application's own cues by what they
// sound like ("Tink" is stored, "Tick" shown); any other stored name (a sound
// theme's) as it is.
std::string cueSoundTitle(std::string_view storedName);
// The stored names in the order of the titles they are shown by.
std::vector<std::string> cueSoundsByTitle(std::vector<std::string> storedNames);

// The position `capsulePositionRaw` names; cursor for any other text.
CapsulePosition selectedCapsulePosition(std::string_view capsulePositionRaw);

}  // namespace talvero::pages
