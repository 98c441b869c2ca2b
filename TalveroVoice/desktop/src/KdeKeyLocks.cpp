#include "KdeKeyLocks.h"

#include "kde-keystate-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

namespace talvero::desktop {

namespace {

// KWin looks at desktop entries again at most this often: an entry written
// just before this program connected may not have been seen yet.
constexpr auto entriesReread = std::chrono::milliseconds(2000);
// KWin that still did not offer the interface is asked again no sooner than this.
constexpr auto retryInterval = std::chrono::seconds(5);

void keystateGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto& globals = *static_cast<KdeKeyLocks::Connection*>(data);
    if (std::strncmp(interface, "org_kde_kwin_", 13) == 0) globals.kwin = true;
    if (!globals.keystate && std::strcmp(interface, org_kde_kwin_keystate_interface.name) == 0) {
        globals.keystate = static_cast<org_kde_kwin_keystate*>(
            wl_registry_bind(registry, name, &org_kde_kwin_keystate_interface, std::min(version, 1u)));
    }
}
void keystateGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener keystateRegistryListener{&keystateGlobal, &keystateGlobalRemove};

void closeConnection(KdeKeyLocks::Connection& connection) {
    if (!connection.display) return;
    if (connection.keystate) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(connection.keystate));
    if (connection.registry) wl_registry_destroy(connection.registry);
    wl_display_disconnect(connection.display);
    connection.display = nullptr;
    connection.registry = nullptr;
    connection.keystate = nullptr;
}

// Blocks for the compositor's answer; no display where it did not answer,
// and where it lacks the interface.
KdeKeyLocks::Connection openConnection(const std::string& displayName) {
    KdeKeyLocks::Connection connection;
    connection.display = wl_display_connect(displayName.empty() ? nullptr : displayName.c_str());
    if (!connection.display) return connection;
    connection.registry = wl_display_get_registry(connection.display);
    wl_registry_add_listener(connection.registry, &keystateRegistryListener, &connection);
    const bool answered = wl_display_roundtrip(connection.display) >= 0;
    if (!answered || !connection.keystate) closeConnection(connection);
    return connection;
}

}  // namespace

KdeKeyLocks::KdeKeyLocks(std::string display)
    : displayName_(std::move(display)), firstAttempt_(std::chrono::steady_clock::now()) {
    connect();
    if (keystate_ || !kwin_) return;
    // Once, where KWin may not have seen this program's entry yet.
    retry_ = std::jthread([this](std::stop_token stop) {
        {
            std::unique_lock lock(retryMutex_);
            std::condition_variable_any().wait_until(lock, stop, firstAttempt_ + entriesReread, [] { return false; });
        }
        Connection connection = stop.stop_requested() ? Connection{} : openConnection(displayName_);
        std::lock_guard lock(retryMutex_);
        retryConnection_ = connection;
        retryDone_.notify_all();
    });
}

KdeKeyLocks::~KdeKeyLocks() {
    retry_.request_stop();
    if (retry_.joinable()) retry_.join();
    if (retryConnection_) closeConnection(*retryConnection_);
    disconnect();
}

void KdeKeyLocks::connect() {
    lastAttempt_ = std::chrono::steady_clock::now();
    adopt(openConnection(displayName_));
}

void KdeKeyLocks::adopt(Connection connection) {
    kwin_ = kwin_ || connection.kwin;
    if (!connection.keystate) return;
    display_ = connection.display;
    registry_ = connection.registry;
    keystate_ = connection.keystate;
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
    Connection connection{display_, registry_, keystate_, kwin_};
    closeConnection(connection);
    display_ = nullptr;
    registry_ = nullptr;
    keystate_ = nullptr;
}

std::optional<KdeKeyLocks::Locks> KdeKeyLocks::read() {
    if (!keystate_ && kwin_) {
        if (!retried_ && retry_.joinable()) {
            // Asked long before, as a rule: this waits only at a read right after the start.
            retried_ = true;
            std::optional<Connection> connection;
            {
                std::unique_lock lock(retryMutex_);
                retryDone_.wait(lock, [this] { return retryConnection_.has_value(); });
                connection = std::exchange(retryConnection_, std::nullopt);
            }
            retry_.join();
            lastAttempt_ = std::chrono::steady_clock::now();
            adopt(*connection);
        } else if (std::chrono::steady_clock::now() - lastAttempt_ >= retryInterval) {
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
