// Who gets a place: a new connection is admitted, and when the table is full
// one that has not authenticated gives way to it, chosen by what each
// connection has done (see LinkServerOptions::maxConnections).
#include "ClientState.h"
#include "CrowdCheck.h"
#include "GiveWay.h"
#include "OpenFileRoom.h"
#include "ProvenAddresses.h"
#include "sembrel/LinkCrypto.h"
#include "sembrel/LinkNetwork.h"
#include "sembrel/LinkServer.h"
#include "sembrel/LinkSession.h"

#include <algorithm>
#include <iterator>
#include <utility>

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
    if (!makeRoomFor()) {
        connection->cancel();
        return;
    }
    client->address = connection->remoteAddress();
    client->acceptedAt = now();
    client->number = admitted_++;
    client->handOver = handOvers_;
    graceIfProven(*client);
    client->session = LinkSession::make(std::move(connection), lane_->executor());
    client->session->setLineLimit(options_.unauthenticatedLineBytes);
    client->session->setUnsentLimit(options_.unauthenticatedUnsentBytes);
    client->session->allowSteps(options_.unauthenticatedStepsPerWake);
    // A hello and a proof, and a code after a refused one: a phone's whole
    // handshake waits no turn behind the crowd's lines.
    client->session->setLinesAtOnce(3);
    sessions_[client->session->id()] = client;
    silent_[client->number] = client.get();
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
        server->noteSpoke(*state);
        server->handleLinkMessage(message, state);
    };
    session.onAudio = [weakServer, weakClient](Bytes payload) {
        auto server = weakServer.lock();
        auto state = weakClient.lock();
        if (!server || !state) return;
        server->noteSpoke(*state);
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
        server->noteSpoke(*state);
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

void LinkServer::graceIfProven(ClientState& client) {
    if (std::find(provenAddresses_.begin(), provenAddresses_.end(), client.address) == provenAddresses_.end()) return;
    // A crowd cannot connect from such an address (TCP needs its replies),
    // only devices sharing it (one home router) can: a few at a time, so
    // those cannot hold places with it.
    auto& graced = gracedFrom_[client.address];
    std::erase_if(graced, [&](const auto& entry) { return entry.second <= client.acceptedAt || !silent_.contains(entry.first); });
    if (graced.size() >= gracedPerAddress) return;
    const auto grace = std::min<std::chrono::steady_clock::duration>(options_.handshakeTimeout, std::chrono::seconds(1));
    client.silentUntil = client.acceptedAt + grace;
    graced.emplace_back(client.number, client.silentUntil);
}

void LinkServer::removeClient(const std::shared_ptr<ClientState>& client) {
    if (sessions_.erase(client->session->id()) == 0) return;
    if (std::exchange(listenerHeld_, false) && listener_) listener_->resume();
    silent_.erase(client->number);
    spoken_.erase(client->number);
    releaseKept(*client);
    if (client->authenticated) --authenticated_;
    countClients();
    stateChanged();
}

void LinkServer::noteSpoke(ClientState& client) {
    if (client.spoke) return;
    client.spoke = true;
    client.heardAfter = admitted_;
    if (client.authenticated) return;
    silent_.erase(client.number);
    spoken_[client.number] = &client;
    if (!client.mayHoldKey) return;
    if (std::find(provenAddresses_.begin(), provenAddresses_.end(), client.address) == provenAddresses_.end()) return;
    candidates_[client.address][client.number] = &client;
    settleKept(client.address);
}

void LinkServer::settleKept(const std::string& address) {
    // The newest from that address that may hold the key is kept: the one
    // its phone waits on. One that sent a wrong proof cannot take it.
    ClientState* newest = nullptr;
    if (const auto found = candidates_.find(address); found != candidates_.end()) {
        if (found->second.empty()) {
            candidates_.erase(found);
        } else {
            newest = found->second.rbegin()->second;
        }
    }
    const auto found = keptFrom_.find(address);
    ClientState* kept = found == keptFrom_.end() ? nullptr : found->second;
    if (kept == newest) return;
    if (kept) {
        kept->kept = false;
        spoken_[kept->number] = kept;
    }
    if (!newest) {
        keptFrom_.erase(found);
        return;
    }
    newest->kept = true;
    spoken_.erase(newest->number);
    keptFrom_[address] = newest;
}

void LinkServer::releaseKept(ClientState& client) {
    const auto found = candidates_.find(client.address);
    if (found == candidates_.end() || found->second.erase(client.number) == 0) return;
    if (client.kept) {
        client.kept = false;
        keptFrom_.erase(client.address);
    }
    settleKept(client.address);
}

void LinkServer::noteAuthenticated(ClientState& client) {
    if (client.authenticated) return;
    client.authenticated = true;
    silent_.erase(client.number);
    spoken_.erase(client.number);
    releaseKept(client);
    const bool alreadyLatest = !provenAddresses_.empty() && provenAddresses_.front() == client.address;
    std::erase(provenAddresses_, client.address);
    provenAddresses_.insert(provenAddresses_.begin(), client.address);
    if (provenAddresses_.size() > provenKept) {
        // An address that drops out keeps nothing.
        if (const auto found = keptFrom_.find(provenAddresses_.back()); found != keptFrom_.end()) {
            ClientState* kept = found->second;
            kept->kept = false;
            spoken_[kept->number] = kept;
            keptFrom_.erase(found);
        }
        candidates_.erase(provenAddresses_.back());
        gracedFrom_.erase(provenAddresses_.back());
        provenAddresses_.pop_back();
    }
    if (!alreadyLatest && options_.keychain) provenAddresses::save(*options_.keychain, keychainAccount_, provenAddresses_);
    ++authenticated_;
    client.session->setLineLimit(LinkSession::maxLineBytes);
    client.session->setUnsentLimit(std::nullopt);
    client.session->allowSteps(std::nullopt);
    countClients();
}

bool LinkServer::makeRoomFor() {
    if (sessions_.size() < capacity_) return true;
    ClientState* replaced = firstToGiveWay(true);
    if (!replaced) {
        options_.log("phone link: all connections taken; turned a new one away");
        return false;
    }
    options_.log("phone link: all connections taken; closed one that had not authenticated");
    pushOut(*replaced);
    return true;
}

bool LinkServer::makeRoomForDescriptors() {
    // The listener tried every read under way before asking: a round.
    ++handOvers_;
    // Those open now hold what is left; of them, room for a batch of
    // newcomers and an eighth for the rest of the program are given back.
    const std::size_t open = sessions_.size();
    const std::size_t back = LinkNetwork::acceptedAtOnce + open / 8;
    const std::size_t fewer = std::max<std::size_t>(open > back ? open - back : 0, 8);
    if (fewer < capacity_) {
        options_.log("phone link: the program holds more open files than the link left it; holding fewer connections");
        capacity_ = fewer;
    }
    bool madeRoom = false;
    while (sessions_.size() >= capacity_ || !madeRoom) {
        ClientState* replaced = firstToGiveWay(false);
        if (!replaced) break;
        pushOut(*replaced);
        madeRoom = true;
    }
    listenerHeld_ = !madeRoom;
    return madeRoom;
}

void LinkServer::growPlaces() {
    // The places grow as far as the rest of the program leaves room now,
    // counted as at start, whether they were few from the start (the program
    // held many descriptors then) or shrank since. Counting lists every
    // descriptor: only when the places are nearly full, at most every 50 ms.
    if (capacity_ >= options_.maxConnections || sessions_.size() + LinkNetwork::acceptedAtOnce < capacity_) return;
    const auto at = std::chrono::steady_clock::now();
    if (at - roomCountedAt_ < std::chrono::milliseconds(50)) return;
    roomCountedAt_ = at;
    const std::size_t room = openFileRoomLeft(reservedDescriptors, LinkNetwork::acceptedAtOnce);
    const std::size_t places = std::min(options_.maxConnections, sessions_.size() + room);
    if (places > capacity_) capacity_ = places;
}

void LinkServer::pushOut(ClientState& client) {
    // A phone waiting for its user's code says nothing more until the code is
    // typed, and then says it on a connection that is gone: the pairing card
    // tells the user instead. Only a connection whose helloAck carried the
    // current code's salt, from an address not refused, could have paired.
    // A silent one cut less than a moment after connecting may be such a
    // phone too, its hello still on its way (a phone on Wi-Fi is late);
    // one silent past it would have spoken.
    // The clock is read once: a crowd is cut by the thousand.
    const auto current = now();
    const bool helloMayCome = !client.spoke && client.sentHelloAck && current - client.acceptedAt < helloPatience;
    const bool codeValid = !pairingLocked_.get() && current < codeExpiresAt_.get();
    if ((client.spoke || helloMayCome) && codeValid && !codeFollowsPairing_ && client.helloAckCode == codeNumber_ &&
        !refused(client.address)) {
        pairingInterrupted_.set(true);
        refusalIsLatest_.set(false);
        crowded_.set(true);
        lastCrowdedAt_ = current;
    }
    lastPushOutAt_ = current;
    if (crowded_.get()) crowdCheck_->arm(lastPushOutAt_ + options_.crowdQuiet);
    client.session->close();
}

void LinkServer::checkCrowd() {
    if (!crowded_.get()) return;
    const auto current = now();
    if (current - lastPushOutAt_ < options_.crowdQuiet) {
        crowdCheck_->arm(lastPushOutAt_ + options_.crowdQuiet);
    } else if (sessions_.size() >= capacity_) {
        // Every place still taken: a newcomer would push one out.
        crowdCheck_->arm(current + options_.crowdQuiet);
    } else if (crowded_.set(false)) {
        stateChanged();
    }
}

ClientState* LinkServer::firstToGiveWay(bool forNewcomer) const {
    return sembrel::firstToGiveWay({silent_, spoken_, admitted_, handOvers_, capacity_, forNewcomer, now()});
}

}  // namespace sembrel
