#include "KdeKeyLocks.h"

#include "kde-keystate-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace talvero::desktop {

namespace {

// KWin looks at desktop entries again at most this often: an entry written
// just before this program connected may not have been seen yet.
constexpr auto entriesReread = std::chrono::milliseconds(2000);
// KWin that still did not offer the interface is asked again no sooner than this.
constexpr auto retryInterval = std::chrono::seconds(5);

struct KeystateGlobals {
    org_kde_kwin_keystate* keystate = nullptr;
    bool kwin = false;  // the compositor offers KWin's own interfaces
};

void keystateGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto& globals = *static_cast<KeystateGlobals*>(data);
    if (std::strncmp(interface, "org_kde_kwin_", 13) == 0) globals.kwin = true;
    if (!globals.keystate && std::strcmp(interface, org_kde_kwin_keystate_interface.name) == 0) {
        globals.keystate = static_cast<org_kde_kwin_keystate*>(
            wl_registry_bind(registry, name, &org_kde_kwin_keystate_interface, std::min(version, 1u)));
    }
}
void keystateGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener keystateRegistryListener{&keystateGlobal, &keystateGlobalRemove};

}  // namespace

KdeKeyLocks::KdeKeyLocks(std::string display)
    : displayName_(std::move(display)), firstAttempt_(std::chrono::steady_clock::now()) {
    connect();
}

KdeKeyLocks::~KdeKeyLocks() { disconnect(); }

void KdeKeyLocks::connect() {
    lastAttempt_ = std::chrono::steady_clock::now();
    display_ = wl_display_connect(displayName_.empty() ? nullptr : displayName_.c_str());
    if (!display_) return;
    registry_ = wl_display_get_registry(display_);
    KeystateGlobals globals;
    wl_registry_add_listener(registry_, &keystateRegistryListener, &globals);
    const bool answered = wl_display_roundtrip(display_) >= 0;
    keystate_ = globals.keystate;
    kwin_ = kwin_ || globals.kwin;
    if (!answered || !keystate_) {
        disconnect();
        return;
    }
    static const org_kde_kwin_keystate_listener listener{
        [](void* data, org_kde_kwin_keystate*, uint32_t key, uint32_t state) {
            auto& self = *static_cast<KdeKeyLocks*>(data);
            // Latched counts as on: the next key is typed under it.
            const bool on = state != ORG_KDE_KWIN_KEYSTATE_STATE_UNLOCKED;
            if (key == ORG_KDE_KWIN_KEYSTATE_KEY_CAPSLOCK) self.capsLock_ = on;
            if (key == ORG_KDE_KWIN_KEYSTATE_KEY_NUMLOCK) self.numLock_ = on;
        }};
    org_kde_kwin_keystate_add_listener(keystate_, &listener, this);
}

void KdeKeyLocks::disconnect() {
    if (!display_) return;
    if (keystate_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(keystate_));
    if (registry_) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
    display_ = nullptr;
    registry_ = nullptr;
    keystate_ = nullptr;
}

std::optional<KdeKeyLocks::Locks> KdeKeyLocks::read() {
    if (!keystate_ && kwin_) {
        const auto now = std::chrono::steady_clock::now();
        if (!retried_) {
            // Once, where KWin may not have seen this program's entry yet.
            retried_ = true;
            std::this_thread::sleep_until(firstAttempt_ + entriesReread);
            connect();
        } else if (now - lastAttempt_ >= retryInterval) {
            connect();
        }
    }
    if (!keystate_) return std::nullopt;
    // Keys the portal's backend passed on a moment ago may still wait in
    // KWin's queue for that client: a first round trip lets KWin take them
    // in, so the states asked for after it count them (and what they toggled).
    if (wl_display_roundtrip(display_) < 0) {
        disconnect();
        return std::nullopt;
    }
    capsLock_.reset();
    numLock_.reset();
    org_kde_kwin_keystate_fetchStates(keystate_);
    if (wl_display_roundtrip(display_) < 0) {
        disconnect();  // the compositor went away
        return std::nullopt;
    }
    if (!capsLock_ || !numLock_) return std::nullopt;
    return Locks{*capsLock_, *numLock_};
}

}  // namespace talvero::desktop
