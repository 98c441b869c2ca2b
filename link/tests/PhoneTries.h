#pragma once
// What the crowd tests do with phones and strangers over real sockets.

#include "StrangerCrowd.h"
#include "TestPhone.h"

#include <chrono>
#include <memory>
#include <string>

namespace linktest {

// "closed" when the server ended the connection instead of replying.
inline std::string typeOf(const nlohmann::json& reply) {
    return reply.is_null() ? "closed" : reply.value("type", "");
}

// A paired phone connecting anew: hello, then the proof over its challenge
// as soon as helloAck is in.
struct Try {
    bool authenticated = false;
    std::chrono::microseconds took{};
};

inline Try authenticateFrom(std::uint16_t port, const Raw& key, const std::string& local = "127.0.0.1") {
    const auto began = std::chrono::steady_clock::now();
    TestPhone phone(port, local);
    phone.sendLine(R"({"deviceName":"Test phone","type":"hello","version":1})");
    const auto ack = phone.read();
    const bool authenticated =
        typeOf(ack) == "helloAck" && typeOf(phone.auth(key, ack.value("challenge", ""))) == "authenticated";
    return {authenticated,
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began)};
}

// A round trip after which the server has handled everything this phone sent.
inline void settle(TestPhone& phone) {
    phone.sendLine(R"({"type":"auth","version":1})");
    const auto reply = phone.read();
    EXPECT_EQ(reply.is_object() ? reply.value("reason", "") : "closed, or nothing for 20 s", "Pairing is required.");
}

// A stranger the server has accepted and, when it says hello, heard.
inline std::unique_ptr<TestPhone> stranger(std::uint16_t port, const std::string& address,
                                           StrangerCrowd::Manner manner) {
    auto phone = std::make_unique<TestPhone>(port, address);
    if (manner == StrangerCrowd::Manner::silent) {
        EXPECT_EQ(typeOf(phone->read()), "helloAck");
    } else {
        phone->hello();
        settle(*phone);
    }
    return phone;
}

}  // namespace linktest
