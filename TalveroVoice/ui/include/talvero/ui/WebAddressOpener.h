#pragma once
// Opens a web address in the desktop's browser (through xdg-open) and tells
// when there is none to take it: no $BROWSER, and xdg-mime names no handler
// for its scheme, or xdg-utils is missing. Main thread only.

#include <functional>
#include <string>

namespace talvero::ui {

// Returns at once; `notOpened` runs later on the main thread when no browser
// took the address, and not at all when one did.
void openWebAddress(const std::string& address, std::function<void()> notOpened);

}  // namespace talvero::ui
