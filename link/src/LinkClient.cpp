/*
 * Finds Macs, opens a session to one, proves a shared key to it and sends it encrypted recordings.
 * After connect() the client says hello; the helloAck that comes back leads either to a proof from
 * the stored key or to waiting for submitPairingCode(). A "paired" or "authenticated" message then
 * moves state_ to connected, which sendAudio() requires. The salt, Mac ID, challenge and pending
 * key belong to one connection, while key_ outlives it until forgetPairing(). Browser and session
 * callbacks hold the client weakly, so they do nothing once it is gone.
 */
#include "sembrel/LinkClient.h"

#include "sembrel/LinkCrypto.h"
#include "sembrel/LinkNetwork.h"
#include "sembrel/LinkProtocol.h"
#include "sembrel/LinkSession.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace sembrel {
namespace {

// Case-insensitive order in the user's locale; byte order when ICU has none.
bool peerNameBefore(UCollator* collator, const std::string& a, const std::string& b) {
    if (!collator) return a < b;
    UErrorCode status = U_ZERO_ERROR;
    const auto order = ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                        static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status)) return a < b;
    return order == UCOL_LESS;
}

}  // namespace

std::string LinkClient::State::label() const {
    switch (value) {
        case Case::failed: return message;
        case Case::idle: return "Not connected";
        case Case::browsing: return "Looking for your Mac";
        case Case::connecting: return "Connecting";
        case Case::pairing: return "Enter pairing code";
        case Case::authenticating: return "Verifying";
        case Case::connected: return "Connected";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, the compiler
    // can warn when a new case is left out.
    return {};
}

// The client has to be owned by a shared_ptr: startBrowsing() and connect() use weak_from_this(),
// which would otherwise give an empty pointer and leave their callbacks without effect.
std::shared_ptr<LinkClient> LinkClient::make(std::string deviceName, std::string keychainAccount,
                                             LinkClientOptions options) {
    return std::shared_ptr<LinkClient>(
        new LinkClient(std::move(deviceName), std::move(keychainAccount), std::move(options)));
}

// network_ is built from options_.executor, so options_ has to be declared before it in the class:
// members are initialised in declaration order, whatever the order of this list.
LinkClient::LinkClient(std::string deviceName, std::string keychainAccount, LinkClientOptions options)
    : options_(std::move(options)), deviceName_(std::move(deviceName)), account_(std::move(keychainAccount)),
      network_(std::make_unique<LinkNetwork>(options_.executor)) {
    if (options_.keychain) {
        // With nothing stored, key_ stays empty and the next helloAck leads to pairing.
        if (auto stored = options_.keychain->load(account_)) key_.emplace(std::move(*stored));
    }
}

// Shuts down from the outside in: the browser, then the session with its close callback removed,
// and last the network that made the session's connection.
LinkClient::~LinkClient() {
    browser_.reset();
    if (session_) {
        session_->onClosed = nullptr;
        session_->close();
    }
    network_.reset();
}

// The state is stored before the callback runs, so a handler that reads it sees the new one. The
// callback runs even when the state is the same as before.
void LinkClient::setState(State state) {
    state_ = std::move(state);
    if (onStateChange) onStateChange();
}

std::vector<LinkClient::Peer> LinkClient::peersFrom(const std::vector<BrowseResult>& results) {
    std::vector<Peer> peers;
    for (const auto& result : results) peers.push_back({result.id, result.name, result.host, result.port});
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(nullptr, &status);
    if (U_FAILURE(status)) collator = nullptr;
    // Secondary strength tells accents apart but not case, so "mac" and "Mac" tie, and the stable
    // sort leaves them in the order the browser gave.
    if (collator) ucol_setStrength(collator, UCOL_SECONDARY);
    std::stable_sort(peers.begin(), peers.end(),
                     [collator](const Peer& a, const Peer& b) { return peerNameBefore(collator, a.name, b.name); });
    if (collator) ucol_close(collator);
    return peers;
}

// Keeps the original bytes of each character that Unicode classes as a number: "12 34-56" gives
// "123456". Digits of other scripts stay as typed and are not turned into ASCII.
std::string LinkClient::numberCharacters(const std::string& typed) {
    std::string kept;
    const auto* data = reinterpret_cast<const uint8_t*>(typed.data());
    const auto length = static_cast<int32_t>(typed.size());
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(data, at, length, c);
        // Ill-formed UTF-8 gives a negative value, but `at` has still moved on, so skipping it
        // cannot loop forever.
        if (c < 0) continue;
        const auto type = u_charType(c);
        if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) {
            kept.append(typed, static_cast<std::size_t>(start), static_cast<std::size_t>(at - start));
        }
    }
    return kept;
}

void LinkClient::startBrowsing() {
    if (state_.value == State::Case::connected || browser_) return;
    setState({State::Case::browsing, {}});
    if (!options_.browse) return;
    std::weak_ptr<LinkClient> weak = weak_from_this();
    // The callbacks carry their own copy of the executor, so they need not touch the client from
    // wherever the browser calls them. The client is locked only inside the posted task, which is
    // where peers_ and the state change.
    auto executor = options_.executor;
    browser_ = options_.browse(
        std::string(LinkProtocol::serviceType),
        [weak, executor](std::vector<BrowseResult> results) {
            executor([weak, results = std::move(results)] {
                auto self = weak.lock();
                if (!self) return;
                self->peers_ = peersFrom(results);
                if (self->onPeersChanged) self->onPeersChanged();
            });
        },
        [weak, executor](std::string error) {
            executor([weak, error = std::move(error)] {
                if (auto self = weak.lock()) self->setState(State::failed(error));
            });
        });
}

void LinkClient::stopBrowsing() {
    browser_.reset();
    // Only browsing falls back to idle, so stopping the browser does not overwrite a failure or a
    // live connection's state.
    if (state_.value == State::Case::browsing) setState({State::Case::idle, {}});
}

void LinkClient::connect(const Peer& peer) {
    if (session_) session_->close();
    stopBrowsing();
    setState({State::Case::connecting, {}});
    errorMessage.reset();
    // Nothing from the previous Mac may carry over: a key derived from its salt and ID would not
    // fit the new one, and submitPairingCode() takes their absence to mean that no pairing
    // information has come.
    salt_.reset();
    macID_.reset();
    challenge_.reset();
    pendingKey_.reset();

    session_ = LinkSession::make(network_->connection(peer.host, peer.port));
    std::weak_ptr<LinkClient> weakClient = weak_from_this();
    // The session holds these callbacks, so a strong pointer to it inside one would keep it alive
    // in a cycle.
    std::weak_ptr<LinkSession> weakSession = session_;
    session_->onReady = [weakClient, weakSession] {
        auto self = weakClient.lock();
        auto session = weakSession.lock();
        if (!self || !session) return;
        auto hello = LinkMessage::make("hello");
        hello.deviceName = self->deviceName_;
        session->send(hello);
    };
    session_->onMessage = [weakClient](const LinkMessage& message) {
        if (auto self = weakClient.lock()) self->handleMessage(message);
    };
    session_->onClosed = [weakClient] {
        if (auto self = weakClient.lock()) self->handleClosed();
    };
    // Started only after the callbacks are set, so that no early event finds them missing.
    session_->start();
}

void LinkClient::sendOnSession(const LinkMessage& message) {
    if (session_) session_->send(message);
}

void LinkClient::handleMessage(const LinkMessage& message) {
    if (message.type == "helloAck") {
        macName_ = message.macName;
        macID_ = message.macID;
        challenge_ = message.challenge;
        if (message.salt) salt_ = LinkCrypto::base64Decode(*message.salt);
        // A stored key answers the Mac's challenge with a proof, and the user types nothing. If
        // either the key or the challenge is missing, the code is needed.
        if (key_ && challenge_) {
            auto auth = LinkMessage::make("auth");
            auth.proof = LinkCrypto::proof(*key_, *challenge_);
            sendOnSession(auth);
            setState({State::Case::authenticating, {}});
        } else {
            setState({State::Case::pairing, {}});
        }
    } else if (message.type == "paired") {
        // The key from the typed code replaces key_ and reaches the keychain only once the Mac has
        // accepted it, so a mistyped code leaves an earlier key in place. Moving out of an
        // optional does not empty it, hence the reset.
        if (pendingKey_) {
            key_ = std::move(pendingKey_);
            pendingKey_.reset();
            if (options_.keychain) options_.keychain->save(key_->bytes(), account_);
        }
        setState({State::Case::connected, {}});
        if (onPaired) onPaired();
    } else if (message.type == "authenticated") {
        setState({State::Case::connected, {}});
    } else if (message.type == "transcript") {
        // Cleared before the callback, so a handler sees that sending is over before the text
        // arrives.
        isSending_ = false;
        if (onStateChange) onStateChange();
        if (message.text && onTranscript) onTranscript(*message.text, message.duration.value_or(0.0));
    } else if (message.type == "error") {
        isSending_ = false;
        errorMessage = message.reason.value_or("The Mac could not complete the request.");
        // A refused proof leads back to entering the code. The state is set directly because the
        // callback below reports it together with the message, once.
        if (state_.value == State::Case::authenticating) state_ = {State::Case::pairing, {}};
        if (onStateChange) onStateChange();
    }
}

void LinkClient::handleClosed() {
    isSending_ = false;
    if (state_.value == State::Case::connecting || state_.value == State::Case::connected) {
        setState(State::failed("The Mac closed the connection."));
    }
}

void LinkClient::submitPairingCode(const std::string& typed) {
    if (!salt_ || !macID_) {
        errorMessage = "The Mac did not send pairing information.";
        return;
    }
    const std::string digits = numberCharacters(typed);
    int32_t count = 0;
    // Counts characters, not bytes: six Arabic-Indic digits take twelve bytes but count as 6.
    // U8_NEXT moves `at` forward.
    for (int32_t at = 0; at < static_cast<int32_t>(digits.size()); ++count) {
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(digits.data()), at, static_cast<int32_t>(digits.size()), c);
    }
    if (count != 6) {
        errorMessage = "Enter the six-digit code shown on your Mac.";
        return;
    }
    try {
        pendingKey_.emplace(LinkCrypto::deriveKey(digits, *salt_, *macID_));
    } catch (const LinkCryptoError& error) {
        errorMessage = error.what();
        return;
    }
    auto pair = LinkMessage::make("pair");
    pair.deviceName = deviceName_;
    // Pairing proves the new key over a fixed purpose, whereas "auth" proves the stored one over
    // the Mac's challenge.
    pair.proof = LinkCrypto::proof(*pendingKey_, LinkCrypto::pairingPurpose);
    sendOnSession(pair);
    setState({State::Case::authenticating, {}});
}

void LinkClient::sendAudio(const Bytes& recording, double duration) {
    if (state_.value != State::Case::connected || !key_) {
        errorMessage = "Connect to your Mac before sending audio.";
        if (onStateChange) onStateChange();
        return;
    }
    // The limit is checked on the recording before encryption, whereas byteCount below gives the
    // size of the encrypted box.
    if (static_cast<std::int64_t>(recording.size()) > LinkProtocol::maxAudioBytes) {
        errorMessage = "That recording is too large to send.";
        if (onStateChange) onStateChange();
        return;
    }
    Bytes box;
    try {
        box = LinkCrypto::encrypt(recording, *key_);
    } catch (const LinkCryptoError& error) {
        errorMessage = error.what();
        if (onStateChange) onStateChange();
        return;
    }
    auto header = LinkMessage::make("audio");
    header.duration = duration;
    header.byteCount = static_cast<std::int64_t>(box.size());
    if (session_) session_->sendAudio(header, box);
    // Stays set until a transcript, an error, a close or disconnect() clears it.
    isSending_ = true;
    errorMessage.reset();
}

void LinkClient::disconnect() {
    // Moved out first, so anything that close() calls back finds session_ already empty.
    if (auto session = std::move(session_)) session->close();
    session_.reset();
    // Set after the close, so idle is the final state even if closing reports a failure through
    // handleClosed() at once.
    setState({State::Case::idle, {}});
    isSending_ = false;
}

void LinkClient::forgetPairing() {
    if (options_.keychain) options_.keychain->remove(account_);
    // Dropped before disconnect() reports the new state, so a handler that reconnects at once has
    // no old key to offer.
    key_.reset();
    disconnect();
}

}  // namespace sembrel
