#pragma once
// The lock keys' states as KWin tells them (its org_kde_kwin_keystate
// interface), which a Wayland client cannot learn otherwise: the keyboard's
// modifiers reach only the client with the focus. Read on a connection of
// its own, asked afresh at each read. KWin offers the interface only to
// programs whose desktop entry names it (DesktopEntry.h); a compositor that
// does not offer it tells nothing. Main thread only.

#include <chrono>
#include <optional>
#include <string>

struct wl_display;
struct wl_registry;
struct org_kde_kwin_keystate;

namespace talvero::desktop {

class KdeKeyLocks {
public:
    struct Locks {
        bool capsLock = false;
        bool numLock = false;
    };

    // `display`: the compositor's socket (empty: $WAYLAND_DISPLAY).
    explicit KdeKeyLocks(std::string display);
    ~KdeKeyLocks();
    KdeKeyLocks(const KdeKeyLocks&) = delete;
    KdeKeyLocks& operator=(const KdeKeyLocks&) = delete;

    // The locks now; nothing where the compositor does not tell. KWin reads
    // desktop entries lazily: where it did not offer the interface, the first
    // read asks again on a new connection once two seconds have passed since
    // this was made (waiting for them if need be), later reads every few seconds.
    std::optional<Locks> read();

private:
    void connect();
    void disconnect();

    std::string displayName_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    org_kde_kwin_keystate* keystate_ = nullptr;
    std::optional<bool> capsLock_;
    std::optional<bool> numLock_;
    bool kwin_ = false;     // the compositor is KWin (others never offer the interface)
    bool retried_ = false;  // asked again after KWin's first answer lacked it
    std::chrono::steady_clock::time_point firstAttempt_;
    std::chrono::steady_clock::time_point lastAttempt_{};
};

}  // namespace talvero::desktop
