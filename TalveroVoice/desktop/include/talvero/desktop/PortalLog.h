#pragma once
// Where the portal clients write what the desktop portal answered: one line
// per answer, never a token or typed text.

#include <functional>
#include <string>

namespace talvero::desktop {

using PortalLog = std::function<void(const std::string&)>;

// The system log: the journal, and the terminal when started from one.
PortalLog systemPortalLog();

}  // namespace talvero::desktop
