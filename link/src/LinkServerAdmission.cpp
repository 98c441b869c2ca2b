// Who gets a place: a new connection is admitted, and when the table is full
// one that has not authenticated gives way to it, chosen by what each
// connection has done (see LinkServerOptions::maxConnections).
#include "ClientState.h"
#include "CrowdCheck.h"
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
    ClientState* replaced = firstToGiveWay();
    if (!replaced) {
        options_.log("phone link: all connections taken; turned a new one away");
        return false;
    }
    options_.log("phone link: all connections taken; closed one that had not authenticated");
    pushOut(*replaced);
    return true;
}

bool LinkServer::makeRoomForDescriptors() {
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
        ClientState* replaced = firstToGiveWay();
        if (!replaced) break;
        pushOut(*replaced);
        madeRoom = true;
    }
    listenerHeld_ = !madeRoom;
    return madeRoom;
}

void LinkServer::pushOut(ClientState& client) {
    // A phone waiting for its user's code says nothing more until the code is
    // typed, and then says it on a connection that is gone: the pairing card
    // tells the user instead. Only a connection whose helloAck carried the
    // current code's salt, from an address not refused, could have paired.
    if (client.spoke && codeIsValid() && client.helloAckCode == codeNumber_ && !refused(client.address)) {
        pairingInterrupted_.set(true);
        refusalIsLatest_.set(false);
        crowded_.set(true);
        lastCrowdedAt_ = now();
    }
    lastPushOutAt_ = now();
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

ClientState* LinkServer::firstToGiveWay() const {
    // Arrivals since the one numbered `number` was admitted.
    auto arrivalsAfter = [this](std::uint64_t number) { return admitted_ - 1 - number; };
    // A connection has had its round trip once this many others were admitted
    // after it: with the table full, all but the two oldest are still in it,
    // so each newcomer gets that many arrivals to prove its key, and the
    // oldest waiting one is never the one that goes.
    const std::uint64_t roundTrip = capacity_ > 2 ? capacity_ - 2 : 1;
    // A phone's hello is read within a few batches of its admission; one
    // silent past them (or past an eighth of the table, when that is fewer)
    // most likely never speaks.
    const std::uint64_t hush = std::min<std::uint64_t>(capacity_ / 8, 4 * LinkNetwork::acceptedAtOnce);
    // Arrivals alone do not say whether its first bytes could have been
    // heard: a busy main thread takes whole batches while they wait. The
    // listener takes the next batch only once the main thread has started
    // reading this one's, and what that read found is heard before the next
    // batch is admitted; one batch more leaves time for bytes sent just after
    // connecting. A silent one whose batch is that recent still gives way
    // once half the table (or 256) came after it, so that in a small table a
    // burst of them cannot push out a phone that has spoken.
    static constexpr std::uint64_t heardWithin = 2;
    const std::uint64_t longHush = std::max(hush, std::min<std::uint64_t>(capacity_ / 2, 4 * LinkNetwork::acceptedAtOnce));
    if (!silent_.empty()) {
        ClientState* oldest = silent_.begin()->second;
        const auto after = arrivalsAfter(oldest->number);
        if (after >= hush && (handOvers_ - oldest->handOver >= heardWithin || after >= longHush)) return oldest;
    }
    // Of those that have spoken and had their round trip, the newest.
    const std::uint64_t settledBelow = admitted_ > roundTrip ? admitted_ - roundTrip : 0;
    const auto settled = spoken_.lower_bound(settledBelow);
    if (settled != spoken_.begin()) return std::prev(settled)->second;
    // All are in their round trip: the oldest, which has had the most time.
    ClientState* oldest = silent_.empty() ? nullptr : silent_.begin()->second;
    if (!spoken_.empty() && (!oldest || spoken_.begin()->first < oldest->number)) oldest = spoken_.begin()->second;
    return oldest;
}

}  // namespace sembrel
