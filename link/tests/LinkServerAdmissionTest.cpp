// Who gets a place when every one is taken (a table of eight here, so that
// a few strangers fill it): a phone in its handshake against newcomers from
// addresses the server has never seen, a phone's next try after it was
// pushed out or turned away, that an address's failures count against no
// one, and a phone waiting for its code while the others' bytes wait for a
// busy main thread; and, in a table of 256, a phone taken in amid a batch of
// newcomers while the main thread is busy. Real sockets on 127.x.y.z, the
// server's clock standing still unless a test moves it.
#include "Crowd.h"
#include "PhoneTries.h"
#include "ServerHarness.h"
#include "TestPhone.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace linktest {
namespace {

using namespace std::chrono_literals;
using Manner = StrangerCrowd::Manner;

class Admission : public ServerHarness {
protected:
    void adjust(sembrel::LinkServerOptions& options) override { options.maxConnections = 8; }
    int connected() { return main.call([&] { return server->connectedClients().get(); }); }
    bool interrupted() { return main.call([&] { return server->pairingInterrupted().get(); }); }
    void waitUntilEmpty() { ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 0; })); }

    // A paired phone from 127.0.0.1 that has gone again; its key.
    Raw pairAndLeave() {
        const Raw key = pairedPhone()->key;
        waitUntilEmpty();
        return key;
    }
};

enum class PhoneKind {
    provingFromItsAddress,   // paired, on the address it proved its key from before
    provingFromANewAddress,  // paired, on an address this computer has never seen
    waitingForItsCode,       // pairing: the user reads the code and types it
};

// Strangers that say hello and stay, from the addresses given, each greeted
// one moving the server's clock on by `step`.
Crowd::Plan helloCrowd(std::uint16_t port, std::string (*address)(std::size_t), double perSecond,
                       std::function<void()> onGreeted) {
    Crowd::Plan plan;
    plan.port = port;
    plan.address = address;
    plan.conduct = [](std::size_t) { return linktest::Conduct::helloAndStall; };
    plan.perSecond = perSecond;
    plan.open = 12;
    plan.onGreeted = std::move(onGreeted);
    return plan;
}

std::string ofNetwork(std::size_t n) { return "127.0.5." + std::to_string(1 + n % 250); }

struct Newcomer {
    const char* name;
    std::string (*address)(int row, int i);
};

TEST_F(Admission, ANewcomerDoesNotPushOutAPhoneInItsHandshake) {
    Raw key = pairAndLeave();
    auto number = [](int value) { return std::to_string(value); };
    const std::vector<Newcomer> newcomers{
        {"a never seen network", [](int row, int i) { return "127.2." + std::to_string(row) + "." + std::to_string(50 + i); }},
        {"the strangers' own /24",
         [](int row, int i) { return "127.1." + std::to_string(row) + "." + std::to_string(100 + i); }},
        {"the phone's own /24", [](int row, int i) { return "127.0.0." + std::to_string(100 + row * 3 + i); }},
    };
    int row = 0;
    for (const Manner manner : {Manner::silent, Manner::sayingHello}) {
        for (const PhoneKind kind :
             {PhoneKind::provingFromItsAddress, PhoneKind::provingFromANewAddress, PhoneKind::waitingForItsCode}) {
            for (const Newcomer& newcomer : newcomers) {
                for (const int arriving : {1, 3}) {
                    ++row;
                    SCOPED_TRACE(::testing::Message()
                                 << (manner == Manner::silent ? "silent" : "saying hello") << " strangers, phone kind "
                                 << static_cast<int>(kind) << ", " << arriving << " from " << newcomer.name);
                    waitUntilEmpty();
                    // Seven strangers hold one connection each, from addresses never seen before.
                    std::vector<std::unique_ptr<TestPhone>> held;
                    for (int i = 0; i < 7; ++i) {
                        held.push_back(stranger(port, "127.1." + number(row) + "." + number(10 + i), manner));
                    }
                    const std::string from =
                        kind == PhoneKind::provingFromANewAddress ? "127.0.0." + number(10 + row) : "127.0.0.1";
                    TestPhone phone(port, from);
                    phone.hello();
                    if (kind == PhoneKind::waitingForItsCode) {
                        settle(phone);
                        clock->advance(20s);  // the user reads the code and types it
                    }
                    std::vector<std::unique_ptr<TestPhone>> arrived;
                    for (int i = 0; i < arriving; ++i) {
                        arrived.push_back(std::make_unique<TestPhone>(port, newcomer.address(row, i)));
                        EXPECT_EQ(typeOf(arrived.back()->read()), "helloAck");
                    }
                    // (Silent strangers were closed while the user typed.)
                    if (manner != Manner::silent || kind != PhoneKind::waitingForItsCode) EXPECT_EQ(connected(), 8);
                    if (kind == PhoneKind::waitingForItsCode) {
                        const auto reply = phone.pair(code());
                        EXPECT_EQ(typeOf(reply), "paired");
                        if (typeOf(reply) == "paired") key = phone.key;
                    } else {
                        EXPECT_EQ(typeOf(phone.auth(key, phone.challenge)), "authenticated");
                    }
                }
            }
        }
    }
}

TEST_F(Admission, APhoneWaitingForItsCodeKeepsItsPlaceWhenAFreshCrowdComes) {
    TestPhone pairing(port, "127.0.0.2");
    pairing.hello();
    settle(pairing);
    // New strangers at four a second on the server's clock while the user types.
    Crowd crowd(helloCrowd(port, ofNetwork, 0, [this] { clock->advance(250ms); }));
    ASSERT_TRUE(crowd.waitForClosed(80));  // twenty seconds' worth
    EXPECT_EQ(typeOf(pairing.pair(code())), "paired");
}

TEST_F(Admission, APhoneWaitingForItsCodeKeepsItsPlaceWhileTheOthersBytesWaitForABusyMainThread) {
    TestPhone pairing(port, "127.0.0.2");
    pairing.hello();
    settle(pairing);
    for (int row = 0; row < 10; ++row) {
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // Strangers that said hello hold every other place.
        std::vector<std::unique_ptr<TestPhone>> strangers;
        for (int i = 0; i < 7; ++i) {
            strangers.push_back(stranger(port, "127.6." + std::to_string(row) + "." + std::to_string(1 + i),
                                         Manner::sayingHello));
        }
        // While the main thread is held up a newcomer is taken in, and then
        // every stranger sends more: the server knows of those bytes and has
        // not handled them when it judges who gives way to the newcomer.
        std::promise<void> free;
        main.post([busy = free.get_future().share()] { busy.wait(); });
        TestPhone newcomer(port, "127.7.0." + std::to_string(1 + row));
        for (auto& one : strangers) one->sendRaw("{");
        free.set_value();
        newcomer.read();  // its helloAck, or closed: turned away
        strangers.clear();
        ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() <= 2; }));
    }
    EXPECT_EQ(typeOf(pairing.pair(code())), "paired");
}

TEST_F(Admission, APhonePushedOutWhileWaitingIsToldOfOnTheServer) {
    EXPECT_FALSE(interrupted());
    {
        // The crowd came first: the phone is one more newcomer among them.
        Crowd crowd(helloCrowd(port, ofNetwork, 200, [this] { clock->advance(250ms); }));
        ASSERT_TRUE(crowd.waitForClosed(20));
        TestPhone pairing(port, "127.0.0.2");
        pairing.hello();
        EXPECT_TRUE(pairing.closedByServerWithin(20s));
        // Instead of a pairing that fails without a word; and while the
        // crowd goes on, connecting again cannot help.
        EXPECT_TRUE(interrupted());
        EXPECT_TRUE(main.call([&] { return server->crowded().get(); }));
    }
    // Once it has gone the card can say to connect again.
    sweepsAfter(1);
    clock->advance(10s);
    ASSERT_TRUE(main.waitUntil([&] { return !server->crowded().get(); }));
    EXPECT_TRUE(interrupted());
    main.call([&] {
        server->refreshCode();
        return 0;
    });
    EXPECT_FALSE(interrupted());
}

TEST_F(Admission, TheCrowdWarningEndsAMomentAfterTheCrowdHasGone) {
    std::vector<bool> told;  // main thread
    auto watching = main.call([&] { return server->crowded().observe([&](const bool& now) { told.push_back(now); }); });
    {
        Crowd crowd(helloCrowd(port, ofNetwork, 200, [this] { clock->advance(250ms); }));
        ASSERT_TRUE(crowd.waitForClosed(20));
        TestPhone pairing(port, "127.0.0.2");
        pairing.hello();
        EXPECT_TRUE(pairing.closedByServerWithin(20s));
        // Fifteen seconds more of it on the server's clock: the warning holds.
        ASSERT_TRUE(crowd.waitForClosed(crowd.closedByServer() + 60));
        EXPECT_TRUE(main.call([&] { return server->crowded().get(); }));
    }
    waitUntilEmpty();
    // No connection pushed out for a second, and places free: no sweep needed.
    clock->advance(1s);
    ASSERT_TRUE(main.waitUntil([&] { return !server->crowded().get(); }));
    EXPECT_TRUE(interrupted());
    main.call([&] {
        EXPECT_EQ(told, (std::vector<bool>{true, false})) << "the warning came and went once";
        watching = {};
        return 0;
    });
}

TEST_F(Admission, APhoneWaitingToProveFromItsAddressKeepsItsPlaceInACrowdAlreadyRunning) {
    const Raw key = pairAndLeave();
    // Strangers from new addresses say hello and stall, four a second on the
    // server's clock, slowly enough in real time that each phone connection
    // is heard before the next arrives.
    Crowd crowd(helloCrowd(port, ofNetwork, 40, [this] { clock->advance(250ms); }));
    ASSERT_TRUE(crowd.waitForClosed(10));
    // An earlier connection from its address that also said hello: only the
    // newest one from there keeps its place, so no crowd there holds more.
    TestPhone earlier(port, "127.0.0.1");
    earlier.hello();
    settle(earlier);
    TestPhone phone(port, "127.0.0.1");
    phone.hello();
    settle(phone);
    EXPECT_TRUE(earlier.closedByServerWithin(20s));
    // Fifteen seconds' worth of strangers more, each still giving way to the next.
    ASSERT_TRUE(crowd.waitForClosed(crowd.closedByServer() + 60));
    EXPECT_EQ(typeOf(phone.auth(key, phone.challenge)), "authenticated");
    // Once the key is forgotten its address keeps no place.
    main.call([&] {
        server->forgetPairing();
        return 0;
    });
    TestPhone pairing(port, "127.0.0.1");
    pairing.hello();
    EXPECT_TRUE(pairing.closedByServerWithin(20s));
}

TEST_F(Admission, OthersBehindAPhonesAddressThatSendWrongProofsDoNotTakeItsKeptPlace) {
    const Raw key = pairAndLeave();
    Crowd crowd(helloCrowd(port, ofNetwork, 40, [this] { clock->advance(250ms); }));
    ASSERT_TRUE(crowd.waitForClosed(10));
    TestPhone phone(port, "127.0.0.1");
    phone.hello();
    settle(phone);
    // Other devices behind the same address (one NAT) say hello, then send wrong proofs.
    Crowd::Plan amiss = helloCrowd(port, [](std::size_t) { return std::string("127.0.0.1"); }, 40, [] {});
    amiss.conduct = [](std::size_t) { return linktest::Conduct::wrongProof; };
    Crowd behindItsAddress(amiss);
    ASSERT_TRUE(behindItsAddress.waitForGreeted(30));
    ASSERT_TRUE(crowd.waitForClosed(crowd.closedByServer() + 60));
    EXPECT_EQ(typeOf(phone.auth(key, phone.challenge)), "authenticated");
}

TEST_F(Admission, AnAddressAPhoneProvedFromStillKeepsItsPlaceAfterARestart) {
    const Raw key = pairAndLeave();
    // This computer starts again with the same stored trust.
    main.call([&] {
        server->stop();
        server.reset();
        return 0;
    });
    startServer();
    Crowd crowd(helloCrowd(port, ofNetwork, 40, [this] { clock->advance(250ms); }));
    ASSERT_TRUE(crowd.waitForClosed(10));
    TestPhone phone(port, "127.0.0.1");
    phone.hello();
    settle(phone);
    ASSERT_TRUE(crowd.waitForClosed(crowd.closedByServer() + 60));
    EXPECT_EQ(typeOf(phone.auth(key, phone.challenge)), "authenticated");
    // Forgetting the phone drops its addresses from the store too.
    main.call([&] {
        server->forgetPairing();
        server->stop();
        server.reset();
        return 0;
    });
    startServer();
    Crowd after(helloCrowd(port, ofNetwork, 40, [this] { clock->advance(250ms); }));
    ASSERT_TRUE(after.waitForClosed(10));
    TestPhone pairing(port, "127.0.0.1");
    pairing.hello();
    EXPECT_TRUE(pairing.closedByServerWithin(20s));
}

TEST_F(Admission, ANeighboursWrongCodesAreNotTheLatestCauseOnceACrowdCutsOffPairings) {
    auto latest = [&] { return main.call([&] { return server->refusalIsLatest().get(); }); };
    const std::string wrong = code() == "000000" ? "000001" : "000000";
    {
        TestPhone neighbour(port, "127.0.0.150");
        neighbour.hello();
        for (int i = 0; i < 3; ++i) neighbour.pair(wrong);
    }
    EXPECT_EQ(main.call([&] { return server->devicesRefused().get(); }), 1);
    EXPECT_TRUE(latest());
    {
        Crowd crowd(helloCrowd(port, ofNetwork, 200, [this] { clock->advance(250ms); }));
        ASSERT_TRUE(crowd.waitForClosed(20));
        // What keeps the user's phone from pairing now is the crowd.
        EXPECT_TRUE(interrupted());
        EXPECT_FALSE(latest());
    }
    main.call([&] {
        server->refreshCode();
        return 0;
    });
    EXPECT_FALSE(latest());
    // A device refused after the crowd has gone is the latest cause again.
    sweepsAfter(1);
    clock->advance(10s);
    ASSERT_TRUE(main.waitUntil([&] { return !server->crowded().get(); }));
    TestPhone typist(port, "127.0.0.151");
    typist.hello();
    for (int i = 0; i < 3; ++i) typist.pair(code() == "000000" ? "000001" : "000000");
    EXPECT_TRUE(latest());
}

// A pairing phone whose hello is late is as silent as the strangers around
// it: one cut less than a moment after connecting may have been it, and the
// card says so while the cuts go on; one cut silent past that moment would
// have spoken, and says nothing of a pairing. In a small table and in one of
// 256, where the silent have that moment before those that spoke give way.
class SilentCrowdAdmission : public ServerHarness, public ::testing::WithParamInterface<std::size_t> {
protected:
    void adjust(sembrel::LinkServerOptions& options) override { options.maxConnections = GetParam(); }

    // Silent strangers, more than the places, each from an address of its own.
    Crowd::Plan silentCrowd() const {
        Crowd::Plan plan;
        plan.port = port;
        plan.address = [](std::size_t n) {
            return "127.5." + std::to_string(n / 250 % 250 + 1) + "." + std::to_string(n % 250 + 1);
        };
        plan.conduct = [](std::size_t) { return linktest::Conduct::silent; };
        plan.open = GetParam() + 44;
        // A batch larger than a small table cuts some of its own before any
        // could speak (a phone among them too): there they come one at a time.
        if (GetParam() < 256) plan.perSecond = 100;
        return plan;
    }
};

TEST_P(SilentCrowdAdmission, OneCutBeforeItsHelloCouldComeMayHaveBeenAPairingPhone) {
    for (const auto step : {0ms, 250ms}) {
        SCOPED_TRACE(::testing::Message() << "the clock moves " << step.count() << " ms with each greeted");
        main.call([&] {
            server->refreshCode();
            return 0;
        });
        ASSERT_FALSE(main.call([&] { return server->pairingInterrupted().get(); }));
        {
            TestPhone late(port, "127.0.9.1");  // its hello still to come
            ASSERT_EQ(typeOf(late.read()), "helloAck");
            Crowd::Plan plan = silentCrowd();
            plan.onGreeted = [this, step] { clock->advance(step); };
            Crowd crowd(plan);
            EXPECT_TRUE(late.closedByServerWithin(20s));
            ASSERT_TRUE(crowd.waitForClosed(20));
            const bool inTheirMoment = step < 250ms;
            EXPECT_EQ(main.call([&] { return server->pairingInterrupted().get(); }), inTheirMoment);
            EXPECT_EQ(main.call([&] { return server->crowded().get(); }), inTheirMoment);
        }
        ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 0; }));
        clock->advance(1s);
        ASSERT_TRUE(main.waitUntil([&] { return !server->crowded().get(); }));
    }
}

// Only one phone pairs: the code made as it paired is no pairing under way,
// so cuts under it leave the card saying "Paired"; after New code the user
// pairs again, and a cut is told once more.
TEST_P(SilentCrowdAdmission, CutsAfterAPhonePairedTellOfNoPairingUntilNewCode) {
    main.call([&] {
        server->refreshCode();
        return 0;
    });
    {
        TestPhone phone(port, "127.0.9.3");
        phone.hello();
        settle(phone);
        ASSERT_EQ(typeOf(phone.pair(code())), "paired");
    }
    for (const bool newCode : {false, true}) {
        SCOPED_TRACE(newCode ? "after New code" : "under the code made as the phone paired");
        if (newCode) {
            main.call([&] {
                server->refreshCode();
                return 0;
            });
        }
        {
            TestPhone late(port, "127.0.9.1");  // its hello still to come
            ASSERT_EQ(typeOf(late.read()), "helloAck");
            Crowd crowd(silentCrowd());
            EXPECT_TRUE(late.closedByServerWithin(20s));
            ASSERT_TRUE(crowd.waitForClosed(20));
            EXPECT_EQ(main.call([&] { return server->pairingInterrupted().get(); }), newCode);
        }
        ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 0; }));
        clock->advance(1s);
        ASSERT_TRUE(main.waitUntil([&] { return !server->crowded().get(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Admission, SilentCrowdAdmission, ::testing::Values(8, 256),
                         [](const auto& info) { return std::to_string(info.param) + "Places"; });

// What happened to the phone's last try.
enum class Before { pushedOutWhileProving, pushedOutWhileWaiting, turnedAway };

TEST_F(Admission, APhonePushedOutOrTurnedAwayGetsInAtItsNextTry) {
    Raw key = pairAndLeave();
    int row = 0;
    for (const Before before : {Before::pushedOutWhileProving, Before::pushedOutWhileWaiting, Before::turnedAway}) {
        for (const bool pairedThere : {true, false}) {
            ++row;
            SCOPED_TRACE(::testing::Message() << "case " << static_cast<int>(before)
                                              << (pairedThere ? ", the address it proved its key from"
                                                              : ", an address it never proved its key from"));
            waitUntilEmpty();
            const std::string from = pairedThere ? "127.0.0.1" : "127.0.0." + std::to_string(150 + row);
            std::vector<std::unique_ptr<TestPhone>> others;
            if (before == Before::turnedAway) {
                // Eight phones have every place.
                for (int i = 0; i < 8; ++i) {
                    others.push_back(std::make_unique<TestPhone>(port, "127.0.0.1"));
                    others.back()->hello();
                    ASSERT_EQ(typeOf(others.back()->auth(key, others.back()->challenge)), "authenticated");
                }
                TestPhone phone(port, from);
                EXPECT_TRUE(phone.closedByServerWithin(20s));
                // Two leave, and strangers from new addresses take their places.
                others.resize(6);
                ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 6; }));
                for (int i = 0; i < 2; ++i) {
                    others.push_back(stranger(port, "127.3." + std::to_string(row) + "." + std::to_string(10 + i),
                                              Manner::sayingHello));
                }
            } else {
                // Strangers from addresses never seen hold every place but one, then the phone comes.
                auto fresh = [row](int i) { return "127.3." + std::to_string(row) + "." + std::to_string(100 + i); };
                for (int i = 0; i < 7; ++i) others.push_back(stranger(port, fresh(i), Manner::sayingHello));
                TestPhone phone(port, from);
                phone.hello();
                if (before == Before::pushedOutWhileWaiting) settle(phone);
                // More come, a second apart, until it is gone: it is slow to
                // prove its key, or its user slow to type the code. (On the
                // address it proved from, the first is a newer connection from
                // there, which takes the one place kept for it.)
                for (int i = 7; i < 40 && !phone.closedByServerWithin(20ms); ++i) {
                    clock->advance(1s);
                    others.push_back(stranger(port, pairedThere && i == 7 ? from : fresh(i), Manner::sayingHello));
                }
                ASSERT_TRUE(phone.closedByServerWithin(20s)) << "the crowd never pushed it out";
            }
            EXPECT_EQ(connected(), 8);
            // Its next try, with the strangers from clean addresses holding every other place.
            const Try next = authenticateFrom(port, key, from);
            EXPECT_TRUE(next.authenticated);
        }
    }
}

TEST_F(Admission, AnAddressWhoseConnectionsKeptFailingIsNotHeldAgainstItsPhone) {
    const Raw key = pairAndLeave();
    // From the phone's next address, connections that say hello and go.
    for (int i = 0; i < 6; ++i) {
        TestPhone gone(port, "127.0.0.150");
        gone.hello();
    }
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 0; }));
    EXPECT_TRUE(authenticateFrom(port, key, "127.0.0.150").authenticated);

    // Eight phones hold every place: newcomers from one address are turned
    // away, again and again.
    std::vector<std::unique_ptr<TestPhone>> phones;
    for (int i = 0; i < 8; ++i) {
        phones.push_back(std::make_unique<TestPhone>(port, "127.0.0.1"));
        phones.back()->hello();
        ASSERT_EQ(typeOf(phones.back()->auth(key, phones.back()->challenge)), "authenticated");
    }
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(TestPhone(port, "127.0.3.3").closedByServerWithin(20s));
    phones.resize(6);
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 6; }));
    // A stranger from a clean address is newer than the phone from that one;
    // neither gives way, and the phone gets in.
    auto clean = stranger(port, "127.0.3.4", Manner::sayingHello);
    EXPECT_TRUE(authenticateFrom(port, key, "127.0.3.3").authenticated);
    settle(*clean);
}

// A table of 256, so that a batch of newcomers (up to 64) is more than the
// 32 arrivals after which a silent connection may give way.
class BusyAdmission : public ServerHarness {
protected:
    void adjust(sembrel::LinkServerOptions& options) override { options.maxConnections = 256; }
    int connected() { return main.call([&] { return server->connectedClients().get(); }); }
};

TEST_F(BusyAdmission, APhoneTakenInAmidNewcomersWhileTheMainThreadIsBusyKeepsItsPlace) {
    const Raw key = pairedPhone()->key;
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 0; }));
    std::vector<std::unique_ptr<TestPhone>> held;
    int strangers = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ASSERT_TRUE(main.waitUntil([&] { return server->authenticatedClients().get() == 0; }));
        // Strangers that have said hello hold every place.
        while (connected() < 256) {
            held.push_back(stranger(port, "127.8." + std::to_string(strangers / 250 + 1) + "." +
                                              std::to_string(strangers % 250 + 1),
                                    Manner::sayingHello));
            ++strangers;
        }
        // The main thread is held up while newcomers, the phone among them,
        // queue for it: it takes them in batches once free.
        std::promise<void> free;
        main.post([busy = free.get_future().share()] { busy.wait(); });
        auto silent = [round](int i) {
            return "127.9." + std::to_string(round * 50 + i / 250 + 1) + "." + std::to_string(i % 250 + 1);
        };
        std::vector<std::unique_ptr<TestPhone>> newcomers;
        for (int i = 0; i < 20; ++i) newcomers.push_back(std::make_unique<TestPhone>(port, silent(i)));
        TestPhone phone(port, "127.0.0.1");
        phone.sendLine(R"({"deviceName":"Test phone","type":"hello","version":1})");
        for (int i = 20; i < 120; ++i) newcomers.push_back(std::make_unique<TestPhone>(port, silent(i)));
        free.set_value();
        const auto ack = phone.read();
        ASSERT_EQ(typeOf(ack), "helloAck");
        EXPECT_EQ(typeOf(phone.auth(key, ack.value("challenge", ""))), "authenticated");
        // Silent ones hold no place for long: a phone from a new address
        // that comes after them, once their first 250 ms to say hello are
        // over (amid those that spoke they are spared that long), takes one
        // of theirs.
        std::this_thread::sleep_for(150ms);
        clock->advance(250ms);
        const Try next = authenticateFrom(port, key, "127.0.0." + std::to_string(50 + round));
        EXPECT_TRUE(next.authenticated);
        const auto closed = std::count_if(newcomers.begin(), newcomers.end(), [](const auto& newcomer) {
            return newcomer->read().is_null() || newcomer->closedByServerWithin(0ms);  // after its helloAck
        });
        EXPECT_GT(closed, 0);
    }
}

}  // namespace
}  // namespace linktest
