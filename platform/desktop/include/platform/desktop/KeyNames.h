#pragma once
// Key names as the desktop's shortcut settings write them: the keysym the key
// types on a US layout without modifiers ("c", "space", "F5", "Escape").
// Pure lookups; any thread.

#include <optional>
#include <string>

namespace platform::desktop {

// Nothing for a code without a key on that layout.
std::optional<std::string> keyNameForEvdevCode(int evdevCode);

}  // namespace platform::desktop
