#pragma once
// The lock keys' states as KWin tells them (its org_kde_kwin_keystate
// interface), which a Wayland client cannot learn otherwise: the keyboard's
// modifiers reach only the client with the focus. Read on a connection of
// its own, asked afresh at each read. KWin offers the interface only to
// programs whose desktop entry names it (DesktopEntry.h); a compositor that
// does not offer it tells nothing. Main thread only (its one thread, which
// asks KWin again, is its own).

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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
    // desktop entries lazily: where it did not offer the interface, it is
    // asked again on a new connection of this object's thread once two seconds
    // have passed since this was made (KWin may take seconds to answer a new
    // client: the first read waits only for what that thread still lacks),
    // later reads every few seconds.
    std::optional<Locks> read();

    // A connection to the compositor, with the interface where it offers it.
    struct Connection {
        wl_display* display = nullptr;
        wl_registry* registry = nullptr;
        org_kde_kwin_keystate* keystate = nullptr;
        bool kwin = false;  // the compositor offers KWin's own interfaces
    };

private:
    void connect();
    void adopt(Connection connection);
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
    // The second try's connection, made on retry_ and taken by the first read.
    std::mutex retryMutex_;
    std::condition_variable retryDone_;
    std::optional<Connection> retryConnection_;
    std::jthread retry_;  // last: joins before what it uses goes
};

}  // namespace talvero::desktop
