#pragma once
// What the server knows about one open connection.

#include "sembrel/LinkServer.h"
#include "sembrel/LinkSession.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace sembrel {

struct ClientState {
    std::shared_ptr<LinkSession> session;
    std::string challenge;  // base64 of 16 random bytes, fixed for the connection
    bool authenticated = false;
    std::optional<std::string> deviceName;
    bool sentHelloAck = false;
    bool saidHello = false;
    std::uint64_t helloAckCode = 0;  // the number of the code whose salt its helloAck carried
    std::uint64_t greetedBefore = 0; // that of its first helloAck, when a new code greeted it again
    bool spoke = false;        // a message or recording has arrived
    bool kept = false;         // the newest that may hold the key from an address a phone proved it from: never gives way
    bool offHandshake = false; // sent what no phone's handshake does, or was refused twice: waits its turns
    bool mayHoldKey = true;    // nothing it sent says it lacks the key (a wrong proof): may hold a kept place
    int refusals = 0;          // errors sent before it authenticated
    std::string address;       // the peer's
    std::uint64_t number = 0;  // its place in the order of admission
    std::uint64_t handOver = 0;  // the number of the listener's batch it came in
    std::uint64_t heardAfter = 0;  // connections admitted before its first message was heard
    LinkServer::TimePoint acceptedAt;
    // From a proven address: not pushed out for silence before then.
    LinkServer::TimePoint silentUntil{};
};

}  // namespace sembrel
