// Connections that never authenticate against a phone that must get in:
// real sockets on 127.0.0.x, the server's clock standing still unless a
// test moves it or runs on the real one. Most cases give the server eight
// places, so that twenty strangers churn them; the first shows that with
// its usual room nobody has to give way at all.
#include "Crowd.h"
#include "PhoneTries.h"
#include "ServerHarness.h"
#include "StrangerCrowd.h"
#include "TerminalCapture.h"
#include "TestPhone.h"

#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

namespace linktest {
namespace {

using namespace std::chrono_literals;

using RoomyServer = ServerHarness;

TEST_F(RoomyServer, WithItsUsualRoomStrangersHoldingPlacesPushOutNoOne) {
    const Raw key = pairedPhone()->key;
    std::vector<std::unique_ptr<TestPhone>> strangers;
    for (int i = 0; i < 100; ++i) {
        strangers.push_back(std::make_unique<TestPhone>(port, "127.0.1." + std::to_string(1 + i % 2)));
        if (i % 2 == 0) strangers.back()->sendLine(R"({"type":"hello","version":1})");
    }
    EXPECT_TRUE(authenticateFrom(port, key, "127.0.1.1").authenticated);
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 100; }));
    EXPECT_FALSE(main.call([&] { return server->pairingInterrupted().get(); }));
}

// Eight places for twenty strangers.
class SmallTable : public ServerHarness {
protected:
    void adjust(sembrel::LinkServerOptions& options) override { options.maxConnections = 8; }
};

TEST_F(SmallTable, TwentyIdleStrangersDoNotKeepThePairedPhoneOut) {
    const Raw key = pairedPhone()->key;  // paired, then gone
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 0; }));

    struct Case {
        const char* name;
        bool oneAddress;
        bool sayHello;
        int open;  // connections left once the phone is in
    };
    for (const Case& row : {Case{"one address, silent", true, false, 8},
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

TEST_F(SmallTable, APhoneThatSaidHelloOutlastsSilentStrangers) {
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

TEST_F(SmallTable, ASilentConnectionClosesAfterTheHandshakeDeadline) {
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

// Twenty addresses (127.0.0.2 to .21) that open connection after
// connection, each gone 1 ms after the server greets it, silent or saying
// hello.
Crowd::Plan twentyReconnecting(std::uint16_t port, StrangerCrowd::Manner manner) {
    Crowd::Plan plan;
    plan.port = port;
    plan.address = [](std::size_t n) { return "127.0.0." + std::to_string(2 + n % 20); };
    plan.conduct = [manner](std::size_t) {
        return manner == StrangerCrowd::Manner::silent ? linktest::Conduct::silent : linktest::Conduct::helloAndStall;
    };
    plan.open = 20;
    plan.hold = 1ms;
    return plan;
}

class CrowdFlood : public ServerHarness, public ::testing::WithParamInterface<StrangerCrowd::Manner> {
protected:
    // While twenty addresses reconnect, a paired phone tries twenty times,
    // each try begun once the server has greeted twenty more of them since
    // the last, so every try is amid the crowd however the threads are
    // scheduled. Whether it got in, not how fast: each read waits up to 20 s
    // (the socket's guard), and link_bench's BM_PhoneAmidCrowd measures the
    // tries within 1 s amid such crowds.
    void expectThePhoneGetsIn() {
        const Raw key = pairedPhone()->key;
        Crowd crowd(twentyReconnecting(port, GetParam()));
        std::ostringstream tries;
        int in = 0;
        std::size_t greeted = 280;
        for (int i = 0; i < 20; ++i) {
            greeted += 20;
            ASSERT_TRUE(crowd.waitForGreeted(greeted)) << "the crowd stopped at " << crowd.greeted() << " greeted; "
                                                       << crowd.failedToConnect() << " failed to connect; " << tries.str();
            greeted = crowd.greeted();
            const Try attempt = authenticateFrom(port, key);
            tries << (attempt.authenticated ? "in" : "out") << " after " << attempt.took.count() << " us; ";
            in += attempt.authenticated ? 1 : 0;
        }
        EXPECT_GE(in, 19) << tries.str();
    }
};

// On the real clock, as a user's desktop runs.
class RealTimeCrowdFlood : public CrowdFlood {
    void adjust(sembrel::LinkServerOptions& options) override { options.clock = platform::Sleeper::real(); }
};

// Eight places, on the real clock, for twenty reconnecting as fast as the
// server closes them.
class FullTableFlood : public SmallTable, public ::testing::WithParamInterface<StrangerCrowd::Manner> {
    void adjust(sembrel::LinkServerOptions& options) override {
        SmallTable::adjust(options);
        options.clock = platform::Sleeper::real();
    }
};

class FullTableFloodOnItsClock : public SmallTable, public ::testing::WithParamInterface<StrangerCrowd::Manner> {};

std::string mannerName(const ::testing::TestParamInfo<StrangerCrowd::Manner>& info) {
    return info.param == StrangerCrowd::Manner::silent ? "Silent" : "SayingHello";
}

const auto bothManners = ::testing::Values(StrangerCrowd::Manner::silent, StrangerCrowd::Manner::sayingHello);
INSTANTIATE_TEST_SUITE_P(Crowd, CrowdFlood, bothManners, mannerName);
INSTANTIATE_TEST_SUITE_P(Crowd, RealTimeCrowdFlood, bothManners, mannerName);
INSTANTIATE_TEST_SUITE_P(Crowd, FullTableFlood, bothManners, mannerName);
INSTANTIATE_TEST_SUITE_P(Crowd, FullTableFloodOnItsClock, bothManners, mannerName);

TEST_P(CrowdFlood, APhoneGetsInWhileTwentyAddressesReconnect) { expectThePhoneGetsIn(); }

TEST_P(RealTimeCrowdFlood, APhoneGetsInWhileTwentyAddressesReconnect) { expectThePhoneGetsIn(); }

TEST_P(FullTableFlood, APhoneWaitingForItsCodeOutlastsTheCrowd) {
    TestPhone pairing(port, "127.0.0.1");
    pairing.hello();
    settle(pairing);
    StrangerCrowd crowd(port, 2, 20, GetParam());
    ASSERT_TRUE(crowd.waitForClosed(3000));  // while the user reads the code and types it
    EXPECT_EQ(typeOf(pairing.pair(code())), "paired");
}

TEST_P(FullTableFloodOnItsClock, APhoneInItsHandshakeOutlastsTheCrowdArriving) {
    const Raw key = pairedPhone()->key;
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 0; }));
    TestPhone phone(port, "127.0.0.1");
    phone.hello();
    // The crowd's first connections, each handled by the server before the
    // next comes, then the same addresses reconnecting as fast as they can.
    std::vector<std::unique_ptr<TestPhone>> first;
    for (int i = 0; i < 20; ++i) first.push_back(stranger(port, "127.0.0." + std::to_string(2 + i), GetParam()));
    StrangerCrowd crowd(port, 2, 20, GetParam());
    ASSERT_TRUE(crowd.waitForClosed(300));
    EXPECT_EQ(typeOf(phone.auth(key, phone.challenge)), "authenticated");
}

TEST_F(SmallTable, APhoneTypingItsCodeOutlastsNineStrangersFromThreeAddresses) {
    TestPhone pairing(port, "127.0.0.2");
    pairing.hello();
    settle(pairing);
    clock->advance(30s);  // the user reads the code and types it
    std::vector<std::unique_ptr<TestPhone>> strangers;
    for (int i = 0; i < 9; ++i) {
        strangers.push_back(stranger(port, "127.0.1." + std::to_string(1 + i % 3), StrangerCrowd::Manner::sayingHello));
    }
    EXPECT_EQ(main.call([&] { return server->connectedClients().get(); }), 8);
    EXPECT_EQ(typeOf(pairing.pair(code())), "paired");
}

// This computer cannot tell a phone waiting for its code from a stranger
// that said hello and stalled, so strangers that came before it and more
// arriving after cut it off; what it can do is say so while it happens, stop
// saying so once they have gone, and pair the phone connecting again then.
TEST_F(SmallTable, StallersThatCameFirstCutOffAPairingPhoneAndTheServerSaysSoUntilTheyGo) {
    auto saysCrowded = [&] { return main.call([&] { return server->crowded().get(); }); };
    std::vector<std::unique_ptr<TestPhone>> strangers;
    for (int i = 0; i < 8; ++i) strangers.push_back(stranger(port, "127.0.1." + std::to_string(1 + i), StrangerCrowd::Manner::sayingHello));
    TestPhone pairing(port, "127.0.0.2");
    pairing.hello();
    settle(pairing);
    // While its user reads the code, strangers keep coming, each heard before the next.
    for (int i = 0; i < 8; ++i) strangers.push_back(stranger(port, "127.0.2." + std::to_string(1 + i), StrangerCrowd::Manner::sayingHello));
    EXPECT_EQ(typeOf(pairing.pair(code())), "closed");
    EXPECT_TRUE(main.call([&] { return server->pairingInterrupted().get(); }));
    EXPECT_TRUE(saysCrowded());
    strangers.clear();
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 0; }));
    // The watchdog's sweeps, 5 s apart: none cut off for 10 s, and the card says so.
    std::size_t sleeps = clock->requests().size();
    for (int sweeps = 0; sweeps < 3 && saysCrowded(); ++sweeps) {
        clock->advance(5s);
        sweepsAfter(++sleeps);
    }
    EXPECT_FALSE(saysCrowded());
    EXPECT_TRUE(main.call([&] { return server->pairingInterrupted().get(); }));  // "connect it again"
    TestPhone again(port, "127.0.0.2");
    again.hello();
    settle(again);
    clock->advance(30s);  // the user types the code
    EXPECT_EQ(typeOf(again.pair(code())), "paired");
}

TEST_F(SmallTable, StrangersHoldingEveryPlaceMakeWayForAPhoneThatThenKeepsIt) {
    const Raw key = pairedPhone()->key;
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 0; }));
    std::vector<std::unique_ptr<TestPhone>> holding;
    for (int i = 0; i < 8; ++i) holding.push_back(stranger(port, "127.0.0." + std::to_string(2 + i), StrangerCrowd::Manner::sayingHello));
    TestPhone phone(port, "127.0.0.1");
    phone.hello();
    EXPECT_EQ(typeOf(phone.auth(key, phone.challenge)), "authenticated");
    EXPECT_EQ(main.call([&] { return server->connectedClients().get(); }), 8);
    // Strangers reconnecting as fast as they can never take a proved place.
    StrangerCrowd crowd(port, 20, 20, StrangerCrowd::Manner::sayingHello);
    ASSERT_TRUE(crowd.waitForClosed(200));
    phone.sendLine(R"({"type":"auth","version":1})");
    EXPECT_EQ(phone.read().value("reason", ""), "Pairing is required.");
}

TEST_F(SmallTable, AFloodOfStrangersIsAFewLinesInTheLog) {
    tvtest::TerminalCapture terminal;
    const tvtest::StandardErrorOn onTerminal(terminal.terminal());  // the server's default log reaches it
    std::mutex shownLock;
    std::string shown;
    {
        // Read as a user's terminal is, so that a flood never blocks the server.
        std::jthread reader([&](std::stop_token stop) {
            while (!stop.stop_requested()) {
                const std::string more = terminal.drain();
                {
                    std::lock_guard lock(shownLock);
                    shown += more;
                }
                std::this_thread::sleep_for(5ms);
            }
        });
        const auto began = std::chrono::steady_clock::now();
        {
            StrangerCrowd crowd(port, 2, 20, StrangerCrowd::Manner::sayingHello);
            EXPECT_TRUE(crowd.waitForClosed(3000));
        }
        main.call([] { return 0; });  // the server has written all it will
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
        reader.request_stop();
        reader.join();
        shown += terminal.drain();
        long taken = 0;
        std::istringstream lines(shown);
        for (std::string line; std::getline(lines, line);) {
            taken += line.find("phone link: all connections taken") != std::string::npos ? 1 : 0;
        }
        // Of each of its two records (a connection replaced, a newcomer turned
        // away): five as they came, then a count for each 10 s, one more may come due.
        EXPECT_LE(taken, 2 * (5 + seconds.count() / 10 + 1)) << shown.substr(0, 600);
    }
}

}  // namespace
}  // namespace linktest
