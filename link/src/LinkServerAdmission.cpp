// Who gets a place: a new connection is admitted, and when the table is full
// one that has not authenticated gives way to it, chosen by what each
// connection has done (see LinkServerOptions::maxConnections).
#include "AddressGroup.h"
#include "AddressRecords.h"
#include "ClientState.h"
#include "TrustedAddresses.h"
#include "sembrel/LinkCrypto.h"
#include "sembrel/LinkServer.h"
#include "sembrel/LinkSession.h"

#include <tuple>

namespace sembrel {

void LinkServer::accept(std::shared_ptr<LinkConnection> connection) {
    if (!listener_) {
        connection->cancel();
        return;
    }
    auto client = std::make_shared<ClientState>();
    try {
        client->challenge = LinkCrypto::base64Encode(random(16));
    } catch (const std::exception&) {
        connection->cancel();
        return;
    }
    client->address = connection->remoteAddress();
    client->group = addressGroup(client->address);
    if (!makeRoomFor(*client)) {
        connection->cancel();
        return;
    }
    client->acceptedAt = now();
    client->trusted = trusted_->contains(client->address);
    client->number = admitted_++;
    client->session = LinkSession::make(std::move(connection));
    sessions_[client->session->id()] = client;
    countClients();

    std::weak_ptr<LinkServer> weakServer = weak_from_this();
    std::weak_ptr<ClientState> weakClient = client;
    auto& session = *client->session;
    session.onReady = [weakServer, weakClient] {
        auto server = weakServer.lock();
        auto state = weakClient.lock();
        if (server && state) server->sendHelloAck(*state);
    };
    session.onMessage = [weakServer, weakClient](const LinkMessage& message) {
        auto server = weakServer.lock();
        auto state = weakClient.lock();
        if (!server || !state) return;
        state->spoke = true;
        server->handleLinkMessage(message, state);
    };
    session.onAudio = [weakServer, weakClient](Bytes payload) {
        auto server = weakServer.lock();
        auto state = weakClient.lock();
        if (!server || !state) return;
        state->spoke = true;
        server->handleAudio(std::move(payload), state);
    };
    // Payload bytes of a connection that could not use them are never kept.
    session.keepsPayload = [weakServer, weakClient] {
        auto server = weakServer.lock();
        auto state = weakClient.lock();
        return server && state && state->authenticated && server->key_.has_value();
    };
    session.onAudioDropped = [weakServer, weakClient] {
        auto server = weakServer.lock();
        auto state = weakClient.lock();
        if (!server || !state) return;
        state->spoke = true;
        server->sendError("Pair with this Mac before sending audio.", *state);
    };
    session.onClosed = [weakServer, weakClient] {
        auto server = weakServer.lock();
        auto state = weakClient.lock();
        if (server && state) server->removeClient(state);
    };
    session.start();
    stateChanged();
}

void LinkServer::removeClient(const std::shared_ptr<ClientState>& client) {
    sessions_.erase(client->session->id());
    if (!client->authenticated && listener_) records_->noteUnproven(client->group, now());
    countClients();
    stateChanged();
}

bool LinkServer::makeRoomFor(const ClientState& newcomer) {
    // Connections that never authenticate must not keep a phone out: a group
    // makes room among its own, a full table among all of them.
    if (unauthenticatedIn(newcomer.group) >= options_.unauthenticatedPerAddress) {
        if (auto own = firstToGiveWay(&newcomer.group)) pushOut(*own);
    }
    if (sessions_.size() < options_.maxConnections) return true;
    auto replaced = firstToGiveWay(nullptr);
    if (!replaced) {
        options_.log("phone link: all connections taken; turned a new one away");
        records_->noteUnproven(newcomer.group, now());
        return false;
    }
    options_.log("phone link: all connections taken; closed one that had not authenticated");
    pushOut(*replaced);
    return true;
}

void LinkServer::pushOut(ClientState& client) {
    // A phone waiting for its user's code says nothing more until the code is
    // typed, and then says it on a connection that is gone: the pairing card
    // tells the user instead.
    if (client.spoke && codeIsValid()) pairingInterrupted_.set(true);
    client.session->close();
}

std::size_t LinkServer::unauthenticatedIn(const std::string& group) const {
    std::size_t count = 0;
    for (const auto& [id, client] : sessions_) count += !client->authenticated && client->group == group ? 1 : 0;
    return count;
}

bool LinkServer::failing(const std::string& group) const {
    return unauthenticatedIn(group) + records_->unproven(group) > options_.unauthenticatedPerAddress;
}

std::shared_ptr<ClientState> LinkServer::firstToGiveWay(const std::string* group) const {
    // A connection has had its round trip once this many others were admitted
    // after it: with the table full, all but the two oldest are still in it,
    // so each newcomer gets that many arrivals to prove its key, and the
    // oldest waiting one is never the one that goes.
    const std::uint64_t roundTrip = options_.maxConnections > 2 ? options_.maxConnections - 2 : 1;
    const auto current = now();
    // The smallest standing gives way first.
    auto standing = [&](const ClientState& client) {
        const bool youngFromThePhone = client.trusted && current - client.acceptedAt < options_.handshakeTimeout;
        const bool settled = admitted_ - client.number > roundTrip;
        const auto number = static_cast<std::int64_t>(client.number);
        return std::tuple(youngFromThePhone, !failing(client.group), !settled || client.spoke, !settled,
                          settled ? -number : number);
    };
    std::shared_ptr<ClientState> chosen;
    for (const auto& [id, client] : sessions_) {
        if (client->authenticated || (group && client->group != *group)) continue;
        if (!chosen || standing(*client) < standing(*chosen)) chosen = client;
    }
    return chosen;
}

}  // namespace sembrel
