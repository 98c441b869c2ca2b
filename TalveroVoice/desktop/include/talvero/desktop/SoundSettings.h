#pragma once
// Opens the desktop's sound settings (where input devices and their access
// are managed): the first of the known settings programs that is installed,
// started directly with fixed arguments, never through a shell. Main thread.

namespace talvero::desktop {

// Whether one of the programs is installed.
bool hasSoundSettings();
// False when none of the programs is installed or it could not start.
bool openSoundSettings();

}  // namespace talvero::desktop
