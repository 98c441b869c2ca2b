#pragma once
// The desktop's end of the phone link: listens on any free port, advertises
// the service, holds the pairing code and key, and answers each phone.
// Main thread only: every state change, callback and `transcribe` call runs
// on the main executor given in the options.

#include "sembrel/Bytes.h"
#include "sembrel/LinkExecutor.h"
#include "sembrel/LinkKeychain.h"
#include "sembrel/LinkMessage.h"
#include "sembrel/ServiceAdvertiser.h"
#include "sembrel/SymmetricKey.h"

#include "platform/concurrency/Sleeper.h"
#include "platform/observe/Observable.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace sembrel {

class LinkConnection;
class LinkListener;
class LinkNetwork;
class LinkSession;
struct ClientState;

struct LinkServerOptions {
    Executor executor;                       // the main thread's queue; required
    std::shared_ptr<LinkKeychain> keychain;  // required
    // The clock of code expiry, refusals and the idle-connection watchdog.
    std::shared_ptr<platform::Sleeper> clock = platform::Sleeper::real();
    std::string listenAddress;  // "" listens on every interface
    std::uint16_t port = 0;     // 0: any free port
    AdvertiserFactory advertise = advertiseWithAvahi;
    std::string hostName;       // "" asks the system
    LinkLog log = logToSystem;  // never receives a secret
    // Secure random bytes; throws when it cannot fill them.
    std::function<Bytes(std::size_t)> random;
    // When all are taken, a new connection takes the place of one that has
    // not authenticated (authenticated ones are never replaced). An address's
    // unproven count is its connections open and not authenticated plus
    // those closed so lately. A connection gives way only to a newcomer whose
    // address, counting the newcomer, has no higher count than its own; of
    // those, the highest count goes, the newest first among equals. With
    // none to replace the newcomer is closed. So strangers that keep
    // reconnecting only replace each other, and a phone keeps its place
    // while it proves itself or its user types the code.
    std::size_t maxConnections = 8;
    // Unauthenticated connections one address may hold; one of its own, in
    // the order above, makes room for its next one.
    std::size_t unauthenticatedPerAddress = 3;
    // Closed unproven connections count against their address until it has
    // had none for this long, or until it authenticates.
    std::chrono::seconds unprovenMemory{60};
    // Addresses whose closed connections are counted, at most.
    std::size_t rememberedAddresses = 1024;
    std::chrono::seconds codeLifetime{300};
    std::chrono::seconds unauthenticatedTimeout{300};
    // A connection that has sent no message by then is closed (a phone says
    // hello as soon as it connects).
    std::chrono::seconds handshakeTimeout{10};
    int wrongProofsBeforeLock = 5;
    int wrongProofsPerAddress = 3;
    std::chrono::seconds addressRefusal{600};
    std::chrono::seconds watchdogInterval{5};
};

class LinkServer : public std::enable_shared_from_this<LinkServer> {
public:
    using TimePoint = platform::Sleeper::Clock::time_point;
    // Called once with the text, or with nothing when transcription failed.
    // May be called from any thread.
    using TranscribeReply = std::function<void(std::optional<std::string> text)>;
    // The plain recording exactly as the phone sealed it.
    using Transcribe = std::function<void(Bytes audio, TranscribeReply reply)>;

    // Loads the stored key of `keychainAccount`; does not start.
    static std::shared_ptr<LinkServer> make(std::string keychainAccount, std::optional<std::string> serviceName,
                                            LinkServerOptions options);
    ~LinkServer();
    LinkServer(const LinkServer&) = delete;
    LinkServer& operator=(const LinkServer&) = delete;

    const platform::Observable<bool>& isRunning() const { return isRunning_; }
    const platform::Observable<std::string>& pairingCode() const { return pairingCode_; }
    const platform::Observable<TimePoint>& codeExpiresAt() const { return codeExpiresAt_; }
    const platform::Observable<bool>& hasPairedDevice() const { return hasPairedDevice_; }
    const platform::Observable<std::optional<std::string>>& pairedDeviceName() const { return pairedDeviceName_; }
    const platform::Observable<int>& connectedClients() const { return connectedClients_; }
    // Open connections whose phone has proved it holds the pairing key.
    const platform::Observable<int>& authenticatedClients() const { return authenticatedClients_; }
    // True after five wrong proofs, until a new code is asked for.
    const platform::Observable<bool>& pairingLocked() const { return pairingLocked_; }
    // True once the code's lifetime has run out (noticed by the watchdog, or
    // by a pairing attempt), until a new code is made.
    const platform::Observable<bool>& codeExpired() const { return codeExpired_; }

    // The code can pair: not locked and strictly before codeExpiresAt.
    bool codeIsValid() const;
    std::string formattedCode() const { return formatCode(pairingCode_.get()); }
    const std::string& macName() const { return macName_; }
    const std::string& macID() const { return macID_; }
    // The listening port while started.
    std::optional<std::uint16_t> port() const;

    Transcribe transcribe;
    std::function<void(const std::string& text, const std::string& deviceName)> onTranscript;
    std::function<void()> onStateChange;

    // Listens and advertises with a fresh code. Does nothing while running;
    // stays stopped when no code can be made or no socket opened.
    void start();
    // Closes the listener and every connection.
    void stop();
    // A new code, salt and expiry; clears wrong-proof counts and the lock.
    void refreshCode();
    // Drops the key here and in the keychain, and shows a new code.
    void forgetPairing();

    // "123 456" for six characters; anything else unchanged.
    static std::string formatCode(std::string_view code);
    // The service name, used unchanged, or the host name without ".local".
    static std::string macNameFor(const std::optional<std::string>& serviceName, std::string hostName);
    // The static host name, else gethostname().
    static std::string localHostName();

private:
    LinkServer(std::string keychainAccount, std::optional<std::string> serviceName, LinkServerOptions options);
    void startWatchdog();
    TimePoint now() const;
    Bytes random(std::size_t count) const;
    bool makeNewCode();
    void stateChanged() const;
    void accept(std::shared_ptr<LinkConnection> connection);
    void removeClient(const std::shared_ptr<ClientState>& client);
    void countClients();
    // Closes unauthenticated connections past their deadlines and notices an
    // expired code; run on every watchdog wake.
    void sweep();
    bool noteCodeExpiry();
    // The unauthenticated connection to close for a newcomer from `address`,
    // in the order of maxConnections, only among its own when asked; null
    // when none may go.
    std::shared_ptr<ClientState> replaceable(const std::string& address, bool amongItsOwn) const;
    std::size_t unauthenticatedFrom(const std::string& address) const;
    // Its unproven count (see maxConnections).
    std::size_t unprovenFrom(const std::string& address) const;
    void noteUnproven(const std::string& address);
    void forgetAddresses();

    // The conversation on one connection (LinkServerHandshake.cpp).
    void sendHelloAck(ClientState& client);
    void handleLinkMessage(const LinkMessage& message, const std::shared_ptr<ClientState>& client);
    void handlePair(const LinkMessage& message, ClientState& client);
    void handleAuth(const LinkMessage& message, ClientState& client);
    void handleAudio(Bytes payload, const std::shared_ptr<ClientState>& client);
    void sendError(const std::string& reason, ClientState& client);
    bool addressRefused(const std::string& address);
    void countWrongProof(const std::string& address);

    struct AddressRecord {
        int wrongProofs = 0;
        std::optional<TimePoint> refusedUntil;
        std::size_t unproven = 0;  // closed without authenticating, lately
        TimePoint lastUnproven;
        bool empty() const { return wrongProofs == 0 && !refusedUntil && unproven == 0; }
    };

    LinkServerOptions options_;
    platform::Observable<bool> isRunning_{false};
    platform::Observable<std::string> pairingCode_;
    platform::Observable<TimePoint> codeExpiresAt_;
    platform::Observable<bool> hasPairedDevice_{false};
    platform::Observable<std::optional<std::string>> pairedDeviceName_;
    platform::Observable<int> connectedClients_{0};
    platform::Observable<int> authenticatedClients_{0};
    platform::Observable<bool> pairingLocked_{false};
    platform::Observable<bool> codeExpired_{false};

    std::string macName_;
    const std::string keychainAccount_;
    std::string macID_;
    Bytes salt_;
    std::optional<SymmetricKey> key_;
    std::unique_ptr<LinkNetwork> network_;
    std::unique_ptr<LinkListener> listener_;
    std::unique_ptr<ServiceAdvertiser> advertiser_;
    std::map<std::uint64_t, std::shared_ptr<ClientState>> sessions_;
    int pairingAttempts_ = 0;
    std::map<std::string, AddressRecord> addresses_;
    std::jthread watchdog_;  // last: joins before the rest goes
};

}  // namespace sembrel
