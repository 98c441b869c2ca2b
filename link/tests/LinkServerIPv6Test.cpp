// IPv6 peers over real sockets on a dual-stack listener: the devices of one
// /64 network (every device of a home network shares one) are each their
// own, and IPv4 peers (IPv4-mapped) count by their address. Loopback has one
// IPv6 address, so the case runs in a fresh process of this binary with a
// network of its own whose loopback carries a few more; where the system
// allows no such network it is skipped.
#include "MainThread.h"
#include "OwnNetwork.h"
#include "PhoneTries.h"
#include "QuietServer.h"
#include "TestPhone.h"
#include "TestSupport.h"
#include "sembrel/LinkServer.h"

#include "platform/concurrency/ManualSleeper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace linktest {
namespace {

std::string reasonIn(const nlohmann::json& reply) { return reply.is_null() ? "closed" : reply.value("reason", ""); }

TEST(LinkServerIPv6, EveryDeviceOfANetworkIsItsOwn) { runInOwnProcess("LinkServerIPv6.DISABLED_InANetworkOfItsOwn"); }

// Run only by the test above, in a process of its own.
TEST(LinkServerIPv6, DISABLED_InANetworkOfItsOwn) {
    std::vector<std::string> network;
    for (const char* host : {"::10", "::11", "::99", ":ffff::d"}) network.push_back(std::string("fd00:79:1:0") + host);
    network.push_back("fd00:79:2::a");
    for (int i = 0; i < 20; ++i) network.push_back("fd00:79:1::2:" + std::to_string(i));
    if (!enterOwnNetwork()) {
        std::fflush(nullptr);
        ::_exit(noOwnNetwork);
    }
    ASSERT_TRUE(loopbackUpWith(network));

    tvtest::ScratchDir dir;
    tvtest::MainThread main;
    auto server = quietServer(main, dir.path(), "", std::make_shared<platform::ManualSleeper>());  // both families
    const std::uint16_t port = main.call([&] { return server->port().value_or(0); });
    ASSERT_NE(port, 0);
    auto code = [&] { return main.call([&] { return server->pairingCode().get(); }); };
    auto wrongFor = [](const std::string& right) { return right == "000000" ? std::string("000001") : "000000"; };
    const std::string refused = "Too many incorrect pairing codes from this device. Try again later.";

    // A neighbour's three wrong codes refuse it alone: another device of its
    // /64 pairs with the right code.
    {
        TestPhone neighbour(port, "fd00:79:1::99");
        neighbour.hello();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(reasonIn(neighbour.pair(wrongFor(code()))), "Incorrect pairing code.");
        EXPECT_EQ(reasonIn(neighbour.pair(code())), refused);
        EXPECT_EQ(main.call([&] { return server->devicesRefused().get(); }), 1);
        TestPhone phone(port, "fd00:79:1::11");
        phone.hello();
        EXPECT_EQ(typeOf(phone.pair(code())), "paired");
        EXPECT_EQ(main.call([&] { return server->devicesRefused().get(); }), 0);  // the pairing made a new code
    }
    // An IPv4 peer on the same listener counts by its address, over every
    // connection it opens; the IPv6 neighbour refused for the last code may
    // pair with this one.
    Raw key;
    {
        TestPhone guesser(port, "127.0.0.9");
        guesser.hello();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(reasonIn(guesser.pair(wrongFor(code()))), "Incorrect pairing code.");
        TestPhone again(port, "127.0.0.9");
        again.hello();
        EXPECT_EQ(reasonIn(again.pair(code())), refused);
        TestPhone neighbour(port, "fd00:79:1::99");
        neighbour.hello();
        EXPECT_EQ(typeOf(neighbour.pair(code())), "paired");
        key = neighbour.key;
    }
    // Twenty connections from the rest of its /64 say hello and stay; the
    // phone comes from an address of that /64 it has never used and proves
    // its key at once.
    std::vector<std::unique_ptr<TestPhone>> crowd;
    for (int i = 0; i < 20; ++i) {
        crowd.push_back(std::make_unique<TestPhone>(port, "fd00:79:1::2:" + std::to_string(i)));
        crowd.back()->hello();
    }
    TestPhone phone(port, "fd00:79:1:0:ffff::d");
    phone.hello();
    EXPECT_EQ(typeOf(phone.auth(key, phone.challenge)), "authenticated");
    EXPECT_EQ(main.call([&] { return server->connectedClients().get(); }), 21);

    crowd.clear();
    main.call([&] {
        server->stop();
        server.reset();
        return 0;
    });
}

}  // namespace
}  // namespace linktest
