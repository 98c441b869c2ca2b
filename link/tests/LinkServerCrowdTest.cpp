// Connections that never authenticate against a phone that must get in:
// real sockets on 127.0.0.x, the server's clock standing still unless a
// test moves it.
#include "ServerHarness.h"
#include "TestPhone.h"

#include <chrono>

namespace linktest {
namespace {

using namespace std::chrono_literals;
using Crowd = ServerHarness;

// "closed" when the server ended the connection instead of replying.
std::string typeOf(const nlohmann::json& reply) { return reply.is_null() ? "closed" : reply.value("type", ""); }

// A round trip after which the server has handled everything this phone sent.
void settle(TestPhone& phone) {
    phone.sendLine(R"({"type":"auth","version":1})");
    EXPECT_EQ(phone.read().value("reason", ""), "Pairing is required.");
}

TEST_F(Crowd, TwentyIdleStrangersDoNotKeepThePairedPhoneOut) {
    const Raw key = pairedPhone()->key;  // paired, then gone
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 0; }));

    struct Case {
        const char* name;
        bool oneAddress;
        bool sayHello;
        int open;  // connections left once the phone is in
    };
    for (const Case& row : {Case{"one address, silent", true, false, 4},
                            Case{"twenty addresses, silent", false, false, 8},
                            Case{"twenty addresses, saying hello", false, true, 8}}) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 0; }));
        std::vector<std::unique_ptr<TestPhone>> strangers;
        for (int i = 0; i < 20; ++i) {
            const std::string from = "127.0.1." + std::to_string(row.oneAddress ? 50 : 50 + i);
            strangers.push_back(std::make_unique<TestPhone>(port, from));
            if (row.sayHello) strangers.back()->sendLine(R"({"type":"hello","version":1})");
        }
        // Accepted after all of them; nothing has to time out for it to get in.
        TestPhone phone(port, "127.0.0.1");
        EXPECT_EQ(typeOf(phone.hello()), "helloAck");
        EXPECT_EQ(typeOf(phone.auth(key, phone.challenge)), "authenticated");
        EXPECT_EQ(main.call([&] { return server->connectedClients().get(); }), row.open);
        EXPECT_EQ(main.call([&] { return server->authenticatedClients().get(); }), 1);
        strangers.clear();
    }
}

TEST_F(Crowd, APhoneThatSaidHelloOutlastsSilentStrangers) {
    TestPhone pairing(port, "127.0.0.2");
    pairing.hello();
    settle(pairing);
    std::vector<std::unique_ptr<TestPhone>> strangers;
    for (int i = 0; i < 17; ++i) strangers.push_back(std::make_unique<TestPhone>(port, "127.0.1." + std::to_string(i)));
    TestPhone last(port, "127.0.0.3");
    EXPECT_EQ(typeOf(last.read()), "helloAck");  // every stranger before it was accepted
    EXPECT_EQ(main.call([&] { return server->connectedClients().get(); }), 8);
    EXPECT_EQ(typeOf(pairing.pair(code())), "paired");
}

TEST_F(Crowd, ASilentConnectionClosesAfterTheHandshakeDeadline) {
    TestPhone silent(port, "127.0.0.4");
    TestPhone spoken(port, "127.0.0.5");
    spoken.hello();
    settle(spoken);
    EXPECT_EQ(typeOf(silent.read()), "helloAck");
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 2; }));
    sweepsAfter(1);
    clock->advance(9s);
    sweepsAfter(2);
    EXPECT_EQ(main.call([&] { return server->connectedClients().get(); }), 2);
    clock->advance(5s);
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 1; }));
    EXPECT_TRUE(silent.closedByServer());
    settle(spoken);  // a phone that spoke keeps the 300 s it has to pair
}

}  // namespace
}  // namespace linktest
