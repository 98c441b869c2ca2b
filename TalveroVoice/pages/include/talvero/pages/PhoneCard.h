#pragma once
// The "iPhone" card's logic: the status word under the pairing code and the
// switch and buttons over the phone-link server. The pairing code is shown
// and copied only when the user asks; nothing here logs it. Main thread only.

#include <functional>
#include <string_view>

namespace sembrel {
class LinkServer;
}

namespace talvero {
class SettingsStore;
}

namespace talvero::pages {

// "Connected" with an open session, else "Paired" with a stored pairing, else "Waiting".
std::string_view phoneStatusWord(int connectedClients, bool hasPairedDevice);
// The word takes the success colour exactly while a session is open.
inline bool phoneStatusIsConnected(int connectedClients) { return connectedClients >= 1; }

// The switch: stores the setting, then starts the server (a new code) or stops it.
void setPhoneLink(SettingsStore& settings, sembrel::LinkServer* server, bool value);

// "Forget": drops the pairing (a new code follows), then `clearLastExchange`
// forgets the last transcript and phone name the application kept.
void forgetPhone(sembrel::LinkServer& server, const std::function<void()>& clearLastExchange);

}  // namespace talvero::pages
