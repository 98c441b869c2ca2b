// The conversation on one phone connection: greeting, pairing,
// authentication and recordings.
#include "AddressRecords.h"
#include "ClientState.h"
#include "TrustedAddresses.h"
#include "sembrel/LinkCrypto.h"
#include "sembrel/LinkServer.h"

#include <atomic>

namespace sembrel {
namespace {

const std::string defaultPhoneName = "iPhone";

}  // namespace

void LinkServer::sendHelloAck(ClientState& client) {
    if (client.sentHelloAck) return;
    client.sentHelloAck = true;
    auto ack = LinkMessage::make("helloAck");
    ack.macName = macName_;
    ack.macID = macID_;
    ack.salt = LinkCrypto::base64Encode(salt_);
    ack.challenge = client.challenge;
    ack.ok = key_.has_value();
    client.session->send(ack);
}

void LinkServer::sendError(const std::string& reason, ClientState& client) {
    auto error = LinkMessage::make("error");
    error.ok = false;
    error.reason = reason;
    client.session->send(error);
}

void LinkServer::handleLinkMessage(const LinkMessage& message, const std::shared_ptr<ClientState>& client) {
    if (message.type == "hello") {
        client->deviceName = message.deviceName;
        sendHelloAck(*client);
    } else if (message.type == "pair") {
        handlePair(message, *client);
    } else if (message.type == "auth") {
        handleAuth(message, *client);
    }
}

void LinkServer::handlePair(const LinkMessage& message, ClientState& client) {
    // A locked code behaves as an expired one until the user asks for a new code.
    if (pairingLocked_.get() || !(now() < codeExpiresAt_.get())) {
        if (noteCodeExpiry()) stateChanged();
        sendError("The pairing code expired. Refresh it on your Mac.", client);
        return;
    }
    if (records_->refused(client.group, now())) {
        sendError("Too many incorrect pairing codes from this device. Try again later.", client);
        return;
    }
    if (!message.proof) {
        sendError("The pairing request was incomplete.", client);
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
        records_->noteWrongProof(client.group, now(), options_.wrongProofsPerAddress, options_.addressRefusal);
        if (++pairingAttempts_ >= options_.wrongProofsBeforeLock) {
            pairingLocked_.set(true);
            stateChanged();
        }
        sendError("Incorrect pairing code.", client);
        return;
    }
    key_ = std::move(candidate);
    if (options_.keychain) options_.keychain->save(key_->bytes(), keychainAccount_);
    hasPairedDevice_.set(true);
    client.authenticated = true;
    countClients();
    records_->forget(client.group);
    // A new key: only this phone's address has proved it.
    trusted_->clear();
    trusted_->note(client.address);
    const std::string name = message.deviceName.value_or(defaultPhoneName);
    client.deviceName = name;
    pairedDeviceName_.set(name);
    auto paired = LinkMessage::make("paired");
    paired.ok = true;
    client.session->send(paired);
    makeNewCode();  // the code just used must not pair another phone
    stateChanged();
}

void LinkServer::handleAuth(const LinkMessage& message, ClientState& client) {
    if (!key_ || !message.proof) {
        sendError("Pairing is required.", client);
        return;
    }
    // Not counted: a proof over a per-connection challenge reveals nothing
    // about the code.
    if (!LinkCrypto::verify(*message.proof, *key_, client.challenge)) {
        sendError("Pairing expired. Enter the code shown on your Mac.", client);
        return;
    }
    client.authenticated = true;
    countClients();
    records_->clearUnproven(client.group);
    trusted_->note(client.address);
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
