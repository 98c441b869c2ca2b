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
    bool spoke = false;   // a message or recording has arrived
    std::string address;  // the peer's
    std::string group;    // the address group it counts in (AddressGroup.h)
    bool trusted = false;  // from an address the phone had proved the key from
    std::uint64_t number = 0;  // its place in the order of admission
    LinkServer::TimePoint acceptedAt;
};

}  // namespace sembrel
