// The conversation on one phone connection: greeting, pairing,
// authentication and recordings.
#include "ClientState.h"
#include "sembrel/LinkCrypto.h"
#include "sembrel/LinkServer.h"

#include <atomic>
#include <vector>

namespace sembrel {
namespace {

const std::string defaultPhoneName = "iPhone";

}  // namespace

void LinkServer::sendHelloAck(ClientState& client) {
    if (client.sentHelloAck) return;
    client.sentHelloAck = true;
    client.helloAckCode = codeNumber_;
    auto ack = LinkMessage::make("helloAck");
    ack.macName = macName_;
    ack.macID = macID_;
    ack.salt = LinkCrypto::base64Encode(salt_);
    ack.challenge = client.challenge;
    ack.ok = key_.has_value();
    client.session->send(ack);
}

void LinkServer::greetAgain() {
    // A phone on its code screen holds the old code's salt: its user types
    // the new code there, so it is given the new salt.
    std::vector<std::shared_ptr<ClientState>> waiting;
    for (const auto& [id, client] : sessions_) {
        if (!client->authenticated && client->sentHelloAck) waiting.push_back(client);
    }
    for (const auto& client : waiting) {
        if (client->greetedBefore == 0) client->greetedBefore = client->helloAckCode;
        client->sentHelloAck = false;
        sendHelloAck(*client);
    }
}

void LinkServer::sendError(const std::string& reason, ClientState& client) {
    // A phone may be refused once (a key this computer no longer holds, then
    // its user types the code); a second refusal ends a valid handshake.
    if (!client.authenticated && ++client.refusals >= 2) leaveHandshake(client);
    auto error = LinkMessage::make("error");
    error.ok = false;
    error.reason = reason;
    client.session->send(error);
}

void LinkServer::leaveHandshake(ClientState& client) {
    if (client.authenticated || client.offHandshake) return;
    client.offHandshake = true;
    client.session->setLinesAtOnce(0);
    dropCandidacy(client);
}

void LinkServer::dropCandidacy(ClientState& client) {
    if (client.authenticated || !client.mayHoldKey) return;
    client.mayHoldKey = false;
    // The kept place of its address is for a phone that holds the key.
    const bool wasKept = client.kept;
    releaseKept(client);
    if (wasKept) spoken_[client.number] = &client;
}

void LinkServer::handleLinkMessage(const LinkMessage& message, const std::shared_ptr<ClientState>& client) {
    if (message.type == "hello") {
        if (client->saidHello) leaveHandshake(*client);
        client->saidHello = true;
        client->deviceName = message.deviceName;
        sendHelloAck(*client);
    } else if (message.type == "pair") {
        handlePair(message, *client);
    } else if (message.type == "auth") {
        handleAuth(message, *client);
    } else {
        leaveHandshake(*client);
    }
}

bool LinkServer::refused(const std::string& address) const {
    const auto found = wrongProofsFrom_.find(address);
    return found != wrongProofsFrom_.end() && found->second >= options_.wrongProofsPerAddress;
}

void LinkServer::handlePair(const LinkMessage& message, ClientState& client) {
    // A locked code behaves as an expired one until the user asks for a new code.
    if (pairingLocked_.get() || !(now() < codeExpiresAt_.get())) {
        if (noteCodeExpiry()) stateChanged();
        sendError("The pairing code expired. Refresh it on your Mac.", client);
        return;
    }
    if (refused(client.address)) {
        sendError("Too many incorrect pairing codes from this device. Try again later.", client);
        return;
    }
    if (!message.proof) {
        sendError("The pairing request was incomplete.", client);
        return;
    }
    // Its helloAck carried an earlier code's salt, so no code pairs it: the
    // code it was greeted with has expired. Not a guess at this code, and not
    // counted against its device (a proof sent before the helloAck of a new
    // code reached it, or a connection greeted before the last pairing).
    if (client.helloAckCode != codeNumber_) {
        sendError("The pairing code expired. Refresh it on your Mac.", client);
        return;
    }
    std::optional<SymmetricKey> candidate;
    try {
        candidate.emplace(LinkCrypto::deriveKey(pairingCode_.get(), salt_, macID_));
    } catch (const LinkCryptoError&) {
        sendError("Incorrect pairing code.", client);
        return;
    }
    if (!LinkCrypto::verify(*message.proof, *candidate, LinkCrypto::pairingPurpose)) {
        if (provesEarlierGreeting(*message.proof, client)) {
            sendError("The pairing code expired. Refresh it on your Mac.", client);
            return;
        }
        bool changed = false;
        if (++wrongProofsFrom_[client.address] == options_.wrongProofsPerAddress) {
            changed = devicesRefused_.set(devicesRefused_.get() + 1);
            refusalIsLatest_.set(true);
        }
        if (++pairingAttempts_ >= options_.wrongProofsBeforeLock) changed = pairingLocked_.set(true) || changed;
        if (changed) stateChanged();
        sendError("Incorrect pairing code.", client);
        return;
    }
    key_ = std::move(candidate);
    if (options_.keychain) options_.keychain->save(key_->bytes(), keychainAccount_);
    hasPairedDevice_.set(true);
    noteAuthenticated(client);
    const std::string name = message.deviceName.value_or(defaultPhoneName);
    client.deviceName = name;
    pairedDeviceName_.set(name);
    auto paired = LinkMessage::make("paired");
    paired.ok = true;
    client.session->send(paired);
    makeNewCode();  // the code just used must not pair another phone
    codeFollowsPairing_ = true;
    stateChanged();
}

bool LinkServer::provesEarlierGreeting(const std::string& proof, const ClientState& client) const {
    const auto proves = [&](const std::string& typed, const Bytes& salt) {
        try {
            return LinkCrypto::verify(proof, LinkCrypto::deriveKey(typed, salt, macID_), LinkCrypto::pairingPurpose);
        } catch (const LinkCryptoError&) {
            return false;
        }
    };
    // A code the user read before pressing New code, typed after the new
    // helloAck reached the phone.
    if (!earlierCodes_.empty() && proves(earlierCodes_.back().code, salt_)) return true;
    // Greeted again with a new code's salt, it may have sent a code (the new
    // one or one before) over the salt of a helloAck it had before the new
    // one reached it: a right code that expired on its way, not a guess.
    if (client.greetedBefore == 0) return false;
    for (const EarlierCode& greeted : earlierCodes_) {
        if (greeted.number < client.greetedBefore) continue;
        if (proves(pairingCode_.get(), greeted.salt)) return true;
        for (const EarlierCode& typed : earlierCodes_) {
            if (typed.number >= client.greetedBefore && proves(typed.code, greeted.salt)) return true;
        }
    }
    return false;
}

void LinkServer::handleAuth(const LinkMessage& message, ClientState& client) {
    if (!key_ || !message.proof) {
        sendError("Pairing is required.", client);
        return;
    }
    // Not counted: a proof over a per-connection challenge reveals nothing
    // about the code.
    if (!LinkCrypto::verify(*message.proof, *key_, client.challenge)) {
        dropCandidacy(client);
        sendError("Pairing expired. Enter the code shown on your Mac.", client);
        return;
    }
    noteAuthenticated(client);
    const std::string name = client.deviceName.value_or(pairedDeviceName_.get().value_or(defaultPhoneName));
    client.deviceName = name;
    pairedDeviceName_.set(name);
    auto authenticated = LinkMessage::make("authenticated");
    authenticated.ok = true;
    client.session->send(authenticated);
    stateChanged();
}

void LinkServer::handleAudio(Bytes payload, const std::shared_ptr<ClientState>& client) {
    if (!client->authenticated || !key_) {
        sendError("Pair with this Mac before sending audio.", *client);
        return;
    }
    if (!transcribe) {
        sendError("Transcription is not ready on this Mac.", *client);
        return;
    }
    Bytes audio;
    try {
        audio = LinkCrypto::decrypt(payload, *key_);
    } catch (const std::exception&) {
        sendError("The audio could not be decrypted. Pair again.", *client);
        return;
    }
    const std::string name = client->deviceName.value_or(defaultPhoneName);
    // Its own task, so the session goes on reading while this one is transcribed.
    options_.executor([weakServer = weak_from_this(), weakClient = std::weak_ptr<ClientState>(client),
                       run = transcribe, audio = std::move(audio), name]() mutable {
        auto server = weakServer.lock();
        auto state = weakClient.lock();
        if (!server || !state) return;
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto executor = server->options_.executor;
        // The reply keeps both alive until it has run, as a started task does.
        TranscribeReply reply = [server, state, name, answered, executor](std::optional<std::string> text) {
            if (answered->exchange(true)) return;
            executor([server, state, name, text = std::move(text)] {
                if (!text) {
                    server->sendError("The Mac could not transcribe this recording.", *state);
                    return;
                }
                auto transcript = LinkMessage::make("transcript");
                transcript.ok = true;
                transcript.text = *text;
                state->session->send(transcript);
                if (server->onTranscript) server->onTranscript(*text, name);
            });
        };
        try {
            run(std::move(audio), reply);
        } catch (const std::exception&) {
            reply(std::nullopt);
        }
    });
}

}  // namespace sembrel
