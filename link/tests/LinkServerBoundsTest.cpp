// What a connection that has not authenticated may cost the server, over
// real sockets on the manual clock: lines it floods are held back until the
// next watchdog wake while a phone gets in, replies it never reads close it
// (but not replies that only wait for a network thread held behind),
// and the code turns expired at the moment it runs out, between wakes too;
// and silent connections that overflow the places give way before a
// connection that stalled before a pairing phone, and before the phone.
#include "HeldExecutor.h"
#include "PhoneTries.h"
#include "ServerHarness.h"
#include "TestPhone.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

namespace linktest {
namespace {

using namespace std::chrono_literals;
using Server = ServerHarness;

const std::string unprovenAuth = R"({"proof":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=","type":"auth","version":1})";
const std::string wrongKeyReason = "Pairing expired. Enter the code shown on your Mac.";

TEST_F(Server, LinesOfAConnectionNotAuthenticatedAreHeldBackUntilTheNextWake) {
    const Raw key = pairedPhone()->key;
    TestPhone flooder(port, "127.0.0.7");
    flooder.hello();  // its read and its line: two of the sixteen steps
    for (int i = 0; i < 7; ++i) {
        flooder.sendLine(unprovenAuth);
        ASSERT_EQ(flooder.read().value("reason", ""), wrongKeyReason) << "proof " << i;
    }
    flooder.sendLine(unprovenAuth);  // no step left: not read
    // A phone gets in meanwhile; once it has, its every reply is written, and
    // the flooder's would have been before it.
    EXPECT_TRUE(authenticateFrom(port, key).authenticated);
    EXPECT_FALSE(flooder.hasUnread()) << "answered without a step left";
    sweepsAfter(1);
    clock->advance(5s);
    EXPECT_EQ(flooder.read().value("reason", ""), wrongKeyReason) << "after the wake";
}

class WithoutAStepBound : public ServerHarness {
protected:
    void adjust(sembrel::LinkServerOptions& options) override { options.unauthenticatedStepsPerWake = 1'000'000'000; }
};

TEST_F(WithoutAStepBound, AConnectionThatNeverReadsItsRepliesIsClosed) {
    const auto paired = pairedPhone();  // so that every wrong proof is answered
    TestPhone reader(port, "127.0.0.8");
    reader.hello();
    // A few kilobytes of replies it does not read, then it has read them all.
    for (int i = 0; i < 60; ++i) reader.sendLine(unprovenAuth);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(reader.read().value("reason", ""), wrongKeyReason);

    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const SocketAddress local = SocketAddress::of("127.0.0.9"), remote = SocketAddress::serverFor("127.0.0.9", port);
    ASSERT_TRUE(::bind(socket, local.get(), local.length) == 0 && ::connect(socket, remote.get(), remote.length) == 0);
    timeval guard{20, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof guard);
    std::string block = R"({"type":"hello","version":1})" "\n";
    for (int i = 0; i < 100; ++i) block += unprovenAuth + "\n";
    // Sends until the server closes it; far less than this is ever unread.
    std::size_t sent = 0;
    while (sent < 64u << 20) {
        const auto n = ::send(socket, block.data(), block.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    ::close(socket);
    EXPECT_LT(sent, 64u << 20) << "never closed";
    EXPECT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 2; }));
}

class BehindItsMainThread : public WithoutAStepBound {
protected:
    void adjust(sembrel::LinkServerOptions& options) override {
        WithoutAStepBound::adjust(options);
        options.executor = HeldExecutor::around(options.executor, gate);
    }
    void TearDown() override {
        gate->release();  // else stopping the server waits on its network thread
        WithoutAStepBound::TearDown();
    }
    std::shared_ptr<HeldExecutor> gate = std::make_shared<HeldExecutor>();
};

TEST_F(BehindItsMainThread, AConnectionThatReadsItsRepliesIsKeptWhileTheNetworkThreadLags) {
    const auto paired = pairedPhone();
    TestPhone reader(port, "127.0.0.8");
    reader.hello();
    gate->hold();
    std::string lines;
    for (int i = 0; i < 60; ++i) lines += unprovenAuth + "\n";
    reader.sendRaw(lines);
    // The network thread has handed over its first read and stands still
    // while the main thread answers every line of it: more than the bound,
    // none of it yet offered to the socket.
    ASSERT_TRUE(gate->waitUntilHeldAndIdle());
    gate->release();
    for (int i = 0; i < 60; ++i) {
        const auto reply = reader.read();
        ASSERT_FALSE(reply.is_null()) << "closed before reply " << i;
        ASSERT_EQ(reply.value("reason", ""), wrongKeyReason) << "reply " << i;
    }
}

TEST_F(Server, TheCodeTurnsExpiredAtTheMomentItRunsOut) {
    sweepsAfter(1);
    clock->advance(297s);  // a wake, the next one due at 302
    sweepsAfter(2);
    EXPECT_FALSE(main.call([&] { return server->codeExpired().get(); }));
    const int changes = main.call([&] { return stateChanges; });
    clock->advance(3s);
    EXPECT_TRUE(main.waitUntil([&] { return server->codeExpired().get(); })) << "not at 300 s";
    EXPECT_GT(main.call([&] { return stateChanges; }), changes) << "the card is not told";
}

class ThreeSecondCode : public ServerHarness {
protected:
    void adjust(sembrel::LinkServerOptions& options) override { options.codeLifetime = 3s; }
};

TEST_F(ThreeSecondCode, ACodeShorterThanTheWatchdogsIntervalTurnsExpiredAtItsMoment) {
    sweepsAfter(1);
    clock->advance(3s);
    ASSERT_TRUE(main.waitUntil([&] { return server->codeExpired().get(); }));
    main.call([&] {
        server->refreshCode();  // made at 3 s, runs out at 6 s
        return 0;
    });
    EXPECT_FALSE(main.call([&] { return server->codeExpired().get(); }));
    clock->advance(2s);  // the wake at 5 s
    sweepsAfter(3);
    EXPECT_FALSE(main.call([&] { return server->codeExpired().get(); }));
    clock->advance(1s);
    EXPECT_TRUE(main.waitUntil([&] { return server->codeExpired().get(); })) << "not at 6 s";
}

class SilentBurstAmongEight : public ServerHarness {
protected:
    void adjust(sembrel::LinkServerOptions& options) override { options.maxConnections = 8; }
};

TEST_F(SilentBurstAmongEight, ASilentBurstGivesWayBeforeAPhoneThatCameAfterAStalledConnection) {
    for (const int stalledCount : {1, 2, 5}) {
        SCOPED_TRACE(::testing::Message() << stalledCount << " stalled before the phone");
        ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 0; }));
        std::vector<std::unique_ptr<TestPhone>> held;
        for (int i = 0; i < stalledCount; ++i) {
            held.push_back(stranger(port, "127.0.6." + std::to_string(10 + i), StrangerCrowd::Manner::sayingHello));
        }
        TestPhone pairing(port, "127.0.0.2");
        pairing.hello();
        settle(pairing);
        // Silent ones, more than thrice the places, each admitted in turn
        // after the one before has had its moment to say hello.
        for (int i = 0; i < 30; ++i) {
            held.push_back(stranger(port, "127.0.7." + std::to_string(10 + i), StrangerCrowd::Manner::silent));
            clock->advance(250ms);
        }
        clock->advance(20s);  // the user types the code
        EXPECT_EQ(typeOf(pairing.pair(code())), "paired");
        EXPECT_FALSE(main.call([&] { return server->pairingInterrupted().get(); }));
        for (int i = 0; i < stalledCount; ++i) {
            EXPECT_FALSE(held[static_cast<std::size_t>(i)]->closedByServerWithin(0ms)) << "stalled one " << i;
        }
    }
}

}  // namespace
}  // namespace linktest
