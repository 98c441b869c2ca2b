/*
 * Runs the pairing server: it holds the current code and its salt, listens for connections, and
 * tracks client sessions until they authenticate, time out or are closed. Server state is worked
 * on in turns passed to the injected executor; the listener's callbacks arrive there, and a
 * watchdog thread posts its sweeps there. That thread keeps only a weak reference to the server
 * and learns of deadlines through the shared expiry_ and crowdCheck_. A server is obtained from
 * make, then start opens the listener and stop closes it with its sessions. Random bytes, time and
 * key storage come from the options.
 */
#include "sembrel/LinkServer.h"

#include "ClientState.h"
#include "CrowdCheck.h"
#include "OpenFileRoom.h"
#include "ProvenAddresses.h"
#include "TurnLane.h"
#include "sembrel/LinkCrypto.h"
#include "sembrel/LinkNetwork.h"
#include "sembrel/LinkProtocol.h"

#include "platform/concurrency/Sleep.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace sembrel {
namespace {

// The canonical upper-case text of a random (version 4) UUID.
std::string uuidTextFrom(Bytes bytes) {
    // The top four bits of byte 6 become 4 and the top two of byte 8 become binary 10, so 0xFF
    // turns into 0x4F and 0xBF. The input must hold at least 16 bytes.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    char hex[3];
    for (std::size_t i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        text += hex;
    }
    return text;
}

}  // namespace

std::shared_ptr<LinkServer> LinkServer::make(std::string keychainAccount, std::optional<std::string> serviceName,
                                             LinkServerOptions options) {
    std::shared_ptr<LinkServer> server(
        new LinkServer(std::move(keychainAccount), std::move(serviceName), std::move(options)));
    // Has to wait until the shared_ptr owns the server: inside the constructor weak_from_this
    // would be empty, and the watchdog's turns would never find a server.
    server->startWatchdog();
    return server;
}

LinkServer::LinkServer(std::string keychainAccount, std::optional<std::string> serviceName, LinkServerOptions options)
    : options_(std::move(options)), keychainAccount_(std::move(keychainAccount)),
      crowdCheck_(std::make_shared<CrowdCheck>()) {
    // The defaults are filled in first, because the steps below already call random and log.
    if (!options_.random) options_.random = LinkCrypto::randomData;
    if (!options_.log) options_.log = [](const std::string&) {};
    network_ = std::make_unique<LinkNetwork>(options_.executor);
    lane_ = TurnLane::make(options_.executor);
    setExpiry(now());  // no code until one is made
    try {
        // On failure macID_ stays empty, and start tries again before it listens.
        macID_ = uuidTextFrom(random(16));
    } catch (const LinkCryptoError&) {
        options_.log("phone link: the secure random generator failed; the link cannot start");
    }
    makeNewCode();
    const std::string host = options_.hostName.empty() ? localHostName() : options_.hostName;
    macName_ = macNameFor(serviceName, host);
    if (options_.keychain) {
        // A stored key means a device was paired earlier, so the proven addresses are loaded only
        // along with it, cut to provenKept entries.
        if (auto stored = options_.keychain->load(keychainAccount_)) {
            key_.emplace(std::move(*stored));
            hasPairedDevice_.set(true);
            provenAddresses_ = provenAddresses::load(*options_.keychain, keychainAccount_);
            if (provenAddresses_.size() > provenKept) provenAddresses_.resize(provenKept);
        }
    }
}

LinkServer::~LinkServer() {
    // The watchdog is stopped and joined first, so that it posts no more turns while the members
    // are taken down.
    watchdog_.request_stop();
    if (watchdog_.joinable()) watchdog_.join();
    for (auto& [id, client] : sessions_) {
        // With the handler gone, closing a session can't call back through it into a server being
        // destroyed, or change sessions_ during this loop.
        client->session->onClosed = nullptr;
        client->session->close();
    }
    advertiser_.reset();
    listener_.reset();
    network_.reset();
}

// The thread captures copies and shared objects, never this, so it can't by itself keep the server
// alive or touch its members. Everything that needs the server is posted to the executor and
// dropped if the server has gone.
void LinkServer::startWatchdog() {
    // Wakes on the injected clock every interval, and at the moment the code
    // runs out, and lets the main thread sweep or mark the code expired.
    watchdog_ = std::jthread([weak = weak_from_this(), clock = options_.clock, executor = options_.executor,
                              interval = options_.watchdogInterval, lifetime = options_.codeLifetime,
                              expiry = expiry_, crowdCheck = crowdCheck_](std::stop_token stop) {
        auto sweepAt = platform::deadlineAfter(clock->now(), interval);
        for (;;) {
            // Taken before the check's time is read: an earlier time armed
            // after that read ends this sleep.
            std::stop_source nudge = crowdCheck->nextNudge();
            const auto current = clock->now();
            auto wake = sweepAt;
            // A code made while this sleeps runs out no sooner than a lifetime
            // from now, so waking by then (to look again) never misses it.
            if (lifetime.count() > 0) wake = std::min(wake, platform::deadlineAfter(current, lifetime));
            const auto expiresAt = expiry->load();
            // An expiry already past is left out, or each sleep would end at once and the loop
            // would spin. With the time at 100 s, a sweep at 105 s and an expiry at 102 s, the
            // thread wakes at 102 s if nothing else is sooner, and that turn checks just the code.
            if (expiresAt > current) wake = std::min(wake, expiresAt);
            wake = std::min(wake, crowdCheck->due.load());
            bool slept = false;
            {
                // Passes a stop request on to the nudge source, so that the one token given to
                // sleepUntil ends the sleep for either reason. If the stop came earlier, the
                // callback runs right here.
                std::stop_callback stopping(stop, [&nudge] { nudge.request_stop(); });
                slept = clock->sleepUntil(wake, nudge.get_token());
            }
            if (stop.stop_requested()) return;
            if (!slept) continue;  // nudged: a sooner check
            const auto woke = clock->now();
            const bool sweepDue = woke >= sweepAt;
            // The next sweep is counted from the actual wake, so a late one isn't followed by a
            // burst of sweeps catching up.
            if (sweepDue) sweepAt = platform::deadlineAfter(woke, interval);
            const bool crowdDue = crowdCheck->take(woke);
            executor([weak, sweepDue, crowdDue] {
                auto server = weak.lock();
                if (!server) return;
                // sweep also notes the code's expiry and reports changes, hence the separate check
                // only when no sweep is due.
                if (sweepDue) {
                    server->sweep();
                } else if (server->noteCodeExpiry()) {
                    server->stateChanged();
                }
                if (crowdDue) server->checkCrowd();
            });
        }
    });
}

// The expiry is held twice: codeExpiresAt_ for the server's own checks and expiry_ for the
// watchdog to load. Changing it anywhere but here would let the two disagree.
void LinkServer::setExpiry(TimePoint at) {
    codeExpiresAt_.set(at);
    expiry_->store(at);
}

LinkServer::TimePoint LinkServer::now() const { return options_.clock->now(); }

Bytes LinkServer::random(std::size_t count) const { return options_.random(count); }

void LinkServer::stateChanged() const {
    if (onStateChange) onStateChange();
}

// The expiry moment itself no longer counts as valid, so setExpiry(now()) ends a code at once.
bool LinkServer::codeIsValid() const { return !pairingLocked_.get() && now() < codeExpiresAt_.get(); }

std::optional<std::uint16_t> LinkServer::port() const {
    if (!listener_) return std::nullopt;
    return listener_->port();
}

// Replaces code and salt together, or returns false with the old code expired. Both random draws
// come before the old pair is touched, so a failure can't leave a new code beside an old salt.
bool LinkServer::makeNewCode() {
    pairingAttempts_ = 0;
    codeFollowsPairing_ = false;
    pairingInterrupted_.set(false);
    try {
        std::string code;
        // A rejected draw becomes an empty string and is drawn again. The bytes come from the
        // injected source.
        while (code.empty()) {
            const Bytes draw = random(8);
            std::uint64_t value = 0;
            for (const auto byte : draw) value = (value << 8) | byte;
            code = LinkCrypto::pairingCodeFromDraw(value).value_or("");
        }
        Bytes salt = random(16);
        // New code pressed a few times in a row: a proof on its way may be of any of them.
        constexpr std::size_t kEarlierCodesKept = 3;
        // An empty salt_ means there is no previous code to keep. After five successful calls the
        // list holds the second, third and fourth codes, each with its number and salt.
        if (!salt_.empty()) earlierCodes_.push_back({codeNumber_, pairingCode_.get(), salt_});
        if (earlierCodes_.size() > kEarlierCodesKept) earlierCodes_.erase(earlierCodes_.begin());
        pairingCode_.set(std::move(code));
        salt_ = std::move(salt);
        ++codeNumber_;
        wrongProofsFrom_.clear();
        devicesRefused_.set(0);
        refusalIsLatest_.set(false);
        setExpiry(now() + options_.codeLifetime);
        pairingLocked_.set(false);
        noteCodeExpiry();
        return true;
    } catch (const std::exception&) {
        // No unfilled buffer is ever used: the old code stops working instead.
        options_.log("phone link: the secure random generator failed; no new pairing code");
        setExpiry(now());
        noteCodeExpiry();
        return false;
    }
}

// Returns the result of set, which callers treat as whether the flag changed and so whether to
// report it.
bool LinkServer::noteCodeExpiry() { return codeExpired_.set(!(now() < codeExpiresAt_.get())); }

void LinkServer::refreshCode() {
    // Clients are greeted again only when there is a new code. The state is reported either way,
    // since a failure has expired the old one.
    if (makeNewCode()) greetAgain();
    stateChanged();
}

// Erases the key and proven addresses from the keychain as well as from memory, so a later launch
// doesn't load them again, and then replaces the code.
void LinkServer::forgetPairing() {
    if (options_.keychain) {
        options_.keychain->remove(keychainAccount_);
        provenAddresses::remove(*options_.keychain, keychainAccount_);
    }
    key_.reset();
    hasPairedDevice_.set(false);
    pairedDeviceName_.set(std::nullopt);
    // No address has proved a key now held here; their kept places go.
    for (const auto& [address, kept] : keptFrom_) {
        // Each client loses its kept mark and moves to spoken_ under its own number before
        // keptFrom_ is cleared; otherwise it would be in neither collection.
        kept->kept = false;
        spoken_[kept->number] = kept;
    }
    keptFrom_.clear();
    candidates_.clear();
    gracedFrom_.clear();
    provenAddresses_.clear();
    refreshCode();
}

// Does nothing while already running. Each start makes a fresh code, and without a macID_ or a
// code it reports that it isn't running and opens no listener.
void LinkServer::start() {
    if (isRunning_.get()) return;
    if (macID_.empty()) {
        try {
            macID_ = uuidTextFrom(random(16));
        } catch (const std::exception&) {
        }
    }
    if (macID_.empty() || !makeNewCode()) {
        isRunning_.set(false);
        stateChanged();
        return;
    }
    // The callbacks hold the server weakly, because the server owns the listener and a strong
    // reference would form a cycle.
    std::weak_ptr<LinkServer> weak = weak_from_this();
    listener_ = network_->listen(
        options_.listenAddress, options_.port,
        [weak](std::vector<std::shared_ptr<LinkConnection>> batch) {
            auto server = weak.lock();
            if (!server) return;
            // Counted once per batch, not per connection, and places are grown before any
            // connection in the batch is accepted.
            ++server->handOvers_;
            server->growPlaces();
            for (auto& connection : batch) server->accept(std::move(connection));
        },
        [weak] {
            auto server = weak.lock();
            if (!server) return;
            server->options_.log("phone link: the listener failed");
            server->isRunning_.set(false);
            server->stateChanged();
        },
        [weak] {
            auto server = weak.lock();
            // False, also given when the server is gone, makes the listener wait for resume or its
            // short retry timer; true makes it accept again right away.
            return server && server->makeRoomForDescriptors();
        });
    if (!listener_) {
        options_.log("phone link: could not open a listening socket");
        isRunning_.set(false);
        stateChanged();
        return;
    }
    // Counted with the listener open; the newcomers it takes before others
    // give way are held beside the places.
    capacity_ = openFileRoom(options_.maxConnections, reservedDescriptors, LinkNetwork::acceptedAtOnce);
    roomCountedAt_ = {};
    if (options_.advertise) {
        // The port is asked of the listener, since a configured port of 0 lets the system choose
        // one.
        advertiser_ = options_.advertise(macName_, std::string(LinkProtocol::serviceType), listener_->port(),
                                         options_.log);
    }
    isRunning_.set(true);
    stateChanged();
}

void LinkServer::stop() {
    advertiser_.reset();
    if (listener_) listener_->cancel();
    listener_.reset();
    // The sessions are closed from a copy, so the loop stays valid and the clients stay alive even
    // if closing one alters sessions_.
    std::vector<std::shared_ptr<ClientState>> snapshot;
    for (const auto& [id, client] : sessions_) snapshot.push_back(client);
    for (const auto& client : snapshot) client->session->close();
    sessions_.clear();
    listenerHeld_ = false;
    silent_.clear();
    spoken_.clear();
    keptFrom_.clear();
    candidates_.clear();
    authenticated_ = 0;
    countClients();
    isRunning_.set(false);
    stateChanged();
}

void LinkServer::countClients() {
    connectedClients_.set(static_cast<int>(sessions_.size()));
    authenticatedClients_.set(authenticated_);
}

// Closes unauthenticated clients that have waited too long and gives the others a new allowance of
// steps. Silent clients have the shorter of two limits: with a handshake limit of 5 s and an
// overall one of 30 s, a client that said nothing goes at 5 s, while one that spoke may stay until
// 30 s. Authenticated clients are skipped.
void LinkServer::sweep() {
    const auto current = now();
    std::vector<std::shared_ptr<ClientState>> idle;
    for (const auto& [id, client] : sessions_) {
        if (client->authenticated) continue;
        const auto age = current - client->acceptedAt;
        if (age >= options_.unauthenticatedTimeout || (!client->spoke && age >= options_.handshakeTimeout)) {
            idle.push_back(client);
        } else {
            client->session->allowSteps(options_.unauthenticatedStepsPerWake);
        }
    }
    for (const auto& client : idle) client->session->close();
    bool changed = noteCodeExpiry();
    // set is called before changed is tested, so the crowded flag is cleared even when the code's
    // expiry has already counted as a change.
    if (crowded_.get() && current - lastCrowdedAt_ >= options_.handshakeTimeout) changed = crowded_.set(false) || changed;
    if (changed) stateChanged();
}

// Groups a six-character code for reading, "012345" to "012 345"; text of another length is
// returned as it is.
std::string LinkServer::formatCode(std::string_view code) {
    if (code.size() != 6) return std::string(code);
    return std::string(code.substr(0, 3)) + " " + std::string(code.substr(3));
}

// A given service name is used unchanged. Otherwise "studio.local" becomes "studio", and as the
// search resumes at the cut, "studio.local.local" does too.
std::string LinkServer::macNameFor(const std::optional<std::string>& serviceName, std::string hostName) {
    if (serviceName) return *serviceName;
    static constexpr std::string_view suffix = ".local";
    for (auto at = hostName.find(suffix); at != std::string::npos; at = hostName.find(suffix, at)) {
        hostName.erase(at, suffix.size());
    }
    return hostName;
}

std::string LinkServer::localHostName() {
    std::ifstream in("/etc/hostname");
    std::string line;
    if (in && std::getline(in, line)) {
        // A blank first line leaves first at npos, and the lookup falls through to gethostname.
        const auto first = line.find_first_not_of(" \t\r");
        const auto last = line.find_last_not_of(" \t\r");
        if (first != std::string::npos) return line.substr(first, last - first + 1);
    }
    char name[256] = {};
    // One byte less is offered than the array holds, so the name stays terminated even if it is
    // truncated.
    if (::gethostname(name, sizeof name - 1) == 0) return name;
    return "Linux";
}

}  // namespace sembrel
