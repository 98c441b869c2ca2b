#pragma once
// The phone's end of the phone link: finds desktops that advertise the
// service, pairs with the six-digit code or authenticates with the stored
// key, sends sealed recordings and hands back their transcripts. The
// application never makes one; tests and phone builds do. Main thread only:
// every handler runs on the main executor given in the options.

#include "sembrel/Bytes.h"
#include "sembrel/LinkExecutor.h"
#include "sembrel/LinkKeychain.h"
#include "sembrel/LinkMessage.h"
#include "sembrel/ServiceBrowser.h"
#include "sembrel/SymmetricKey.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sembrel {

class LinkNetwork;
class LinkSession;

struct LinkClientOptions {
    Executor executor;                       // the main thread's queue; required
    std::shared_ptr<LinkKeychain> keychain;  // required
    BrowserFactory browse = browseWithAvahi;
};

class LinkClient : public std::enable_shared_from_this<LinkClient> {
public:
    struct State {
        enum class Case { failed, idle, browsing, connecting, pairing, authenticating, connected };
        Case value = Case::idle;
        std::string message;  // failed only

        static State failed(std::string message) { return {Case::failed, std::move(message)}; }
        std::string label() const;
        bool operator==(const State&) const = default;
    };

    struct Peer {
        std::string id;
        std::string name;
        std::string host;
        std::uint16_t port = 0;
        bool operator==(const Peer&) const = default;
    };

    // Loads the stored key of `keychainAccount`.
    static std::shared_ptr<LinkClient> make(std::string deviceName, std::string keychainAccount,
                                            LinkClientOptions options);
    ~LinkClient();
    LinkClient(const LinkClient&) = delete;
    LinkClient& operator=(const LinkClient&) = delete;

    const State& state() const { return state_; }
    const std::vector<Peer>& peers() const { return peers_; }
    const std::optional<std::string>& macName() const { return macName_; }
    bool isSending() const { return isSending_; }
    bool isPaired() const { return key_.has_value(); }
    const std::string& deviceName() const { return deviceName_; }

    std::optional<std::string> errorMessage;
    std::function<void()> onStateChange;
    std::function<void()> onPeersChanged;
    std::function<void(const std::string& text, double duration)> onTranscript;
    std::function<void()> onPaired;

    void startBrowsing();
    void stopBrowsing();
    void connect(const Peer& peer);
    void submitPairingCode(const std::string& typed);
    void sendAudio(const Bytes& recording, double duration);
    void disconnect();
    void forgetPairing();

    // Peers from browse results, sorted by name (case-insensitive, stable).
    static std::vector<Peer> peersFrom(const std::vector<BrowseResult>& results);
    // The characters of `typed` that are Unicode decimal digits, in order.
    static std::string numberCharacters(const std::string& typed);

private:
    LinkClient(std::string deviceName, std::string keychainAccount, LinkClientOptions options);
    void setState(State state);
    void handleMessage(const LinkMessage& message);
    void handleClosed();
    void sendOnSession(const LinkMessage& message);

    LinkClientOptions options_;
    State state_;
    std::vector<Peer> peers_;
    std::optional<std::string> macName_;
    bool isSending_ = false;
    const std::string deviceName_;
    const std::string account_;
    std::unique_ptr<ServiceBrowser> browser_;
    std::shared_ptr<LinkSession> session_;
    std::optional<SymmetricKey> key_;
    std::optional<SymmetricKey> pendingKey_;
    std::optional<Bytes> salt_;
    std::optional<std::string> macID_;
    std::optional<std::string> challenge_;
    std::unique_ptr<LinkNetwork> network_;
};

}  // namespace sembrel
