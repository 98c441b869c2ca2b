#pragma once
// The "iPhone" card's logic: the status under the pairing code and the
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

// What the status line depends on.
struct PhoneLinkState {
    int authenticatedPhones = 0;  // open connections whose phone proved the pairing key
    bool hasPairedDevice = false;
    bool pairingLocked = false;  // five wrong codes: pairing refused until a new code
    bool codeExpired = false;    // the code's 300 s have run out
    // A connection that could have been a phone pairing was closed to make
    // room for others since the code was made.
    bool pairingInterrupted = false;
    int devicesRefused = 0;  // devices that sent three wrong codes: they cannot pair until a new code
    bool crowded = false;    // such connections are still being closed (within the last 10 s)
    bool refusalLatest = false;  // a device was refused after the last such connection was closed
    bool operator==(const PhoneLinkState&) const = default;
};

struct PhoneStatus {
    std::string_view word;
    bool connected = false;   // the word takes the success colour
    bool codeUsable = false;  // the code shown can still pair; else it is dimmed and not copied
    bool operator==(const PhoneStatus&) const = default;
};

// "Connected" with an authenticated phone; else a dead code with its way out
// (a new code); else a device refused for its wrong codes and its way out
// (a new code), when no pairing was cut off since; else, when other
// connections may have cut a pairing off (a refused neighbour does not stop
// the user's own device, the crowd does),
// that they still do and until when, or, once they have stopped, the way
// back (connect the phone again); else "Paired" with a stored pairing; else
// "Waiting".
PhoneStatus phoneStatus(const PhoneLinkState& state);
PhoneLinkState phoneLinkState(const sembrel::LinkServer& server);

// The home page's iPhone card.
struct HomePhoneCard {
    enum class Dot { success, signal, muted };
    std::string_view status;
    Dot dot = Dot::muted;
    std::string_view button;
    bool operator==(const HomePhoneCard&) const = default;
};

// "Connected" with an authenticated phone, else "Paired" with a stored
// pairing, else "Not paired"; the button reads "Manage" while the link is on
// or a phone is paired, else "Pair".
HomePhoneCard homePhoneCard(const PhoneLinkState& state, bool companionEnabled);

// The switch: stores the setting, then starts the server (a new code) or stops it.
void setPhoneLink(SettingsStore& settings, sembrel::LinkServer* server, bool value);

// "Forget": drops the pairing (a new code follows), then `clearLastExchange`
// forgets the last transcript and phone name the application kept.
void forgetPhone(sembrel::LinkServer& server, const std::function<void()>& clearLastExchange);

}  // namespace talvero::pages
