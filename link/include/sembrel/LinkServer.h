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

#include <atomic>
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
#include <vector>

namespace sembrel {

class LinkConnection;
class LinkListener;
class LinkNetwork;
class LinkSession;
struct ClientState;
struct CrowdCheck;
class TurnLane;

struct LinkServerOptions {
    Executor executor;                       // the main thread's queue; required
    std::shared_ptr<LinkKeychain> keychain;  // required
    // The clock of code expiry and of the idle-connection watchdog.
    std::shared_ptr<platform::Sleeper> clock = platform::Sleeper::real();
    std::string listenAddress;  // "" listens on every interface
    std::uint16_t port = 0;     // 0: any free port
    AdvertiserFactory advertise = advertiseWithAvahi;
    std::string hostName;       // "" asks the system
    LinkLog log = logToSystem;  // never receives a secret
    // Secure random bytes; throws when it cannot fill them.
    std::function<Bytes(std::size_t)> random;
    // Connections held at once, authenticated or not. start() raises the
    // process's soft open-file limit (never past the hard one) to hold them,
    // and holds fewer when the limit leaves no room: 512 descriptors (an
    // eighth of a limit below 4,096) stay for the rest of the program, and
    // 64 for newcomers being taken in. Should the program take more later,
    // so that accepting finds none, the places shrink to what is open then
    // (less those 64 and an eighth) and connections give way as below.
    // Whenever descriptors free up later (taken then, or already held at
    // start), the places grow as far as they leave room, up to this.
    std::size_t maxConnections = 4096;
    // When all are taken, a newcomer takes the place of one that has not
    // authenticated (authenticated ones are never replaced; with no other,
    // the newcomer is turned away). Which one gives way depends on what each
    // has done, never on its address (save the one kept place below), so no
    // neighbour's connections count against a phone, and never one whose
    // bytes were read and not yet handled (what it said is not known yet):
    // - first one that has said nothing although a few batches of others
    //   have been admitted after it (time enough for a phone's hello to be
    //   read), the oldest first: silent ones make room for each other, and
    //   each newcomer has as many arrivals as the table holds among them.
    //   However busy the main thread, a connection is not silent before two
    //   of the listener's batches have come after its own (what it sent on
    //   connecting is heard before the next batch) or, in a small table,
    //   half the places have been admitted after it. One from an address
    //   the key was proved from (see below) is not silent before 1 s (or
    //   handshakeTimeout, when shorter) has passed since it was admitted,
    //   however many come after it, so a phone on a slow network has time
    //   to say hello; at most two from each such address wait so at once.
    //   In a table of 256 places or more whose silent ones hold three
    //   quarters of the places at most, one admitted less than 250 ms ago
    //   is not silent yet: one that has spoken goes before it once a
    //   quarter of the places came after its hello was read (the oldest
    //   first, but the one waiting longest), so a phone whose hello comes
    //   late amid a fast crowd that speaks, however late the crowd's own
    //   hellos come, keeps its place; past three quarters the oldest silent
    //   goes, so a silent crowd holds none the longer;
    // - never the newest one that has spoken from an address the key was
    //   proved from (the last eight such addresses, kept with the key) and
    //   has sent no wrong proof nor stepped off a phone's handshake: a phone
    //   waiting to prove or to be given a code keeps its place, however many
    //   strangers from other addresses say hello and stall, and its own
    //   address holds only that one place;
    // - then one that has had its round trip (as many others as the table
    //   holds, less two, admitted after it; in a table of 256 or more, and
    //   a quarter of the places after its hello was read) without
    //   authenticating, the newest first, so the one waiting longest (a
    //   phone whose user types the code) keeps its place; that one goes
    //   only when no other is kept just by bytes read and not yet handled
    //   (else, in a smaller table, the newcomer is turned away: once those
    //   are heard, one of them may give way instead);
    // - last the oldest of the rest, so a phone that proves its key at once
    //   has that many arrivals after it to do so.
    // Until a connection authenticates, what it may cost is bounded: its
    // lines hold at most this many bytes (a phone's hello, pair and auth
    // lines are far shorter), so a full table of strangers holds little
    // memory;
    std::size_t unauthenticatedLineBytes = 4096;
    // replies the system's send buffer refused, past this many bytes, close
    // it (a phone reads every reply; helloAck is the longest, some 250
    // bytes), and replies only waiting for the network thread never do;
    std::size_t unauthenticatedUnsentBytes = 4096;
    // and it takes this many steps (reads that bring bytes, and lines) per
    // watchdog wake, one line per turn of the main thread's queue: past them
    // it is not read until the next wake, so TCP holds its peer back, and no
    // crowd of them keeps the main thread from another connection's
    // handshake. A phone takes four (hello and a proof, a read each), and
    // its first three lines are taken as they arrive: only a connection that
    // has stepped off a valid handshake (a second refusal, a second hello,
    // anything else) waits its turns, in a lane that takes one line per turn
    // of the main queue however many wait there.
    std::size_t unauthenticatedStepsPerWake = 16;
    std::chrono::seconds codeLifetime{300};
    std::chrono::seconds unauthenticatedTimeout{300};
    // A connection that has sent no message by then is closed (a phone says
    // hello as soon as it connects).
    std::chrono::seconds handshakeTimeout{10};
    // Wrong pairing proofs for one code: this many in all lock it until a
    // new code is made; this many from one address (an IPv6 address on its
    // own: every device of a network has its own) refuse that address until
    // a new code, so no single device can lock the code for the others.
    int wrongProofsBeforeLock = 5;
    int wrongProofsPerAddress = 3;
    std::chrono::seconds watchdogInterval{5};
    // crowded() ends once no connection has been pushed out for this long
    // and a place is free (else `handshakeTimeout` after the last one that
    // could pair).
    std::chrono::milliseconds crowdQuiet{1000};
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
    // True from the moment the code's lifetime runs out (the watchdog wakes
    // then), until a new code is made.
    const platform::Observable<bool>& codeExpired() const { return codeExpired_; }
    // Addresses refused for the current code (three wrong proofs each),
    // until a new code is made.
    const platform::Observable<int>& devicesRefused() const { return devicesRefused_; }
    // True once a connection that had said hello and could still pair was
    // closed to make room for others (its phone, if it was one, must connect
    // again before its code can reach this computer), until a new code is made.
    const platform::Observable<bool>& pairingInterrupted() const { return pairingInterrupted_; }
    // True while such connections are being closed, so a phone connecting
    // again to pair may be closed too: until none has been pushed out for
    // `crowdQuiet` and a place is free, or none that could pair for
    // `handshakeTimeout` (noticed by the watchdog).
    const platform::Observable<bool>& crowded() const { return crowded_; }
    // True when a device was refused after the last connection that could
    // pair was closed to make room, so the refusal is the latest thing that
    // kept a pairing from this computer; until a new code is made.
    const platform::Observable<bool>& refusalIsLatest() const { return refusalIsLatest_; }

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
    // Each connection that has not authenticated is sent a helloAck again,
    // with the new salt, so the new code typed on it pairs.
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
    void setExpiry(TimePoint at);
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
    // Admission (LinkServerAdmission.cpp): false when the newcomer is turned away.
    bool makeRoomFor();
    // Accepting found no descriptor: the rest of the program holds more than
    // the places left it, so the places shrink to what is open now, less room
    // for a batch of newcomers and an eighth for the program, and connections
    // that have not authenticated give way as for a newcomer. False when none
    // can (the listener waits until one closes).
    bool makeRoomForDescriptors();
    // A batch came: with fewer places than maxConnections, as many more as
    // the descriptors free now leave room for, counted as at start.
    void growPlaces();
    void graceIfProven(ClientState& client);
    // The unauthenticated connection that gives way first (see
    // maxConnections), to a newcomer or for lack of descriptors; null when
    // none may (the newcomer is turned away).
    ClientState* firstToGiveWay(bool forNewcomer) const;
    void pushOut(ClientState& client);
    // Ends crowded() once quiet with a place free; else looks again later.
    void checkCrowd();
    // The client has said its first message, or has authenticated.
    void noteSpoke(ClientState& client);
    void noteAuthenticated(ClientState& client);
    // `client` no longer waits on its address's kept place; the place passes on.
    void releaseKept(ClientState& client);
    // Gives the kept place of `address` to the newest waiting there.
    void settleKept(const std::string& address);

    // The conversation on one connection (LinkServerHandshake.cpp).
    void sendHelloAck(ClientState& client);
    // A helloAck with the current code's salt to every connection greeted
    // with an earlier one that has not authenticated.
    void greetAgain();
    // `proof` pairs with a code of the last few New codes: the one before this
    // over this code's salt, or any of them or this one over the salt of a
    // helloAck `client` had before it was greeted again.
    bool provesEarlierGreeting(const std::string& proof, const ClientState& client) const;
    void handleLinkMessage(const LinkMessage& message, const std::shared_ptr<ClientState>& client);
    void handlePair(const LinkMessage& message, ClientState& client);
    void handleAuth(const LinkMessage& message, ClientState& client);
    void handleAudio(Bytes payload, const std::shared_ptr<ClientState>& client);
    void sendError(const std::string& reason, ClientState& client);
    // Its next lines wait their turns in lane_ (it has stepped off a valid handshake).
    void leaveHandshake(ClientState& client);
    // It has shown it lacks the key: it no longer waits on a kept place.
    void dropCandidacy(ClientState& client);
    bool refused(const std::string& address) const;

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
    platform::Observable<int> devicesRefused_{0};
    platform::Observable<bool> pairingInterrupted_{false};
    platform::Observable<bool> crowded_{false};
    platform::Observable<bool> refusalIsLatest_{false};

    std::string macName_;
    const std::string keychainAccount_;
    std::string macID_;
    Bytes salt_;
    // The last few codes before this one, with the salts their helloAcks
    // carried: a proof made from one of them is a code that expired, not a guess.
    struct EarlierCode {
        std::uint64_t number;
        std::string code;
        Bytes salt;
    };
    std::vector<EarlierCode> earlierCodes_;
    std::optional<SymmetricKey> key_;
    std::unique_ptr<LinkNetwork> network_;
    std::unique_ptr<LinkListener> listener_;
    std::unique_ptr<ServiceAdvertiser> advertiser_;
    // Where the lines of connections off a valid handshake wait their turns.
    std::shared_ptr<TurnLane> lane_;
    std::map<std::uint64_t, std::shared_ptr<ClientState>> sessions_;
    // The unauthenticated ones by their number in the order of admission:
    // those that have not said a message yet, and those that have.
    std::map<std::uint64_t, ClientState*> silent_;
    std::map<std::uint64_t, ClientState*> spoken_;
    // Addresses the key was proved from, the latest first (at most
    // provenKept), kept with the key, and the one kept connection of each.
    static constexpr std::size_t provenKept = 8;
    std::vector<std::string> provenAddresses_;
    std::map<std::string, ClientState*> keptFrom_;
    // By proven address, those that have spoken and may hold the key, by
    // admission number: the newest is the kept one.
    std::map<std::string, std::map<std::uint64_t, ClientState*>> candidates_;
    // By proven address, the numbers of those admitted from it that may stay
    // silent until the time beside each (at most gracedPerAddress at once):
    // a phone on a slow network says hello a while after connecting.
    static constexpr std::size_t gracedPerAddress = 2;
    std::map<std::string, std::vector<std::pair<std::uint64_t, TimePoint>>> gracedFrom_;
    int authenticated_ = 0;
    std::size_t capacity_ = 0;    // maxConnections as far as open files allow; set by start()
    std::chrono::steady_clock::time_point roomCountedAt_{};  // when growPlaces last counted descriptors
    bool listenerHeld_ = false;   // the listener waits for a connection to close
    std::uint64_t admitted_ = 0;  // connections admitted so far; each one's number in ClientState
    // Rounds in which the listener tried every read under way: batches it
    // handed over and times it found no descriptor; each one's number in ClientState.
    std::uint64_t handOvers_ = 0;
    TimePoint lastCrowdedAt_{};   // when a connection that could pair was last pushed out
    TimePoint lastPushOutAt_{};   // when any connection was
    // When the watchdog next runs checkCrowd(), shared with its thread.
    std::shared_ptr<CrowdCheck> crowdCheck_;
    int pairingAttempts_ = 0;
    // The code is the one made as a phone paired: only one phone pairs, so a
    // user pairs again only after New code, and a cut under this code cuts no pairing.
    bool codeFollowsPairing_ = false;
    std::uint64_t codeNumber_ = 0;  // codes made so far; a helloAck's salt is that of its number
    std::map<std::string, int> wrongProofsFrom_;  // by address, for the current code
    // codeExpiresAt, for the watchdog's thread.
    std::shared_ptr<std::atomic<TimePoint>> expiry_ = std::make_shared<std::atomic<TimePoint>>();
    // Descriptors left for the rest of the program (an eighth of a lower limit).
    static constexpr std::size_t reservedDescriptors = 512;
    std::jthread watchdog_;  // last: joins before the rest goes
};

}  // namespace sembrel
