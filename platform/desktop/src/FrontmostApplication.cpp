/*
 * Asks the X server first and turns to the blocking accessibility calls only when it names no
 * active application.
 */
#include "platform/desktop/ActiveApplication.h"
#include "platform/desktop/FocusedAccessible.h"

namespace platform::desktop {

std::optional<ActiveApplication> frontmostApplication(const std::string& display) {
    if (auto active = activeApplication(display)) return active;
    const auto focused = focusedAccessible();
    if (!focused || focused->application.empty()) return std::nullopt;
    // The window stays 0, as no X window is known here.
    return ActiveApplication{focused->application, focused->processID};
}

}  // namespace platform::desktop
