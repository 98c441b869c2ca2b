// Who gets a place when every one is taken: a phone in its handshake
// against newcomers from addresses the server has never seen, a phone's
// next try after it was pushed out or turned away, and what counts against
// an address. Real sockets on 127.x.y.z, the server's clock standing still
// unless a test moves it.
#include "AddressCrowd.h"
#include "PhoneTries.h"
#include "ServerHarness.h"
#include "TestPhone.h"

#include <chrono>
#include <vector>

namespace linktest {
namespace {

using namespace std::chrono_literals;
using Manner = StrangerCrowd::Manner;

class Admission : public ServerHarness {
protected:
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
    provingFromItsAddress,  // paired, on the address it proved its key from before
    provingFromANewAddress,  // paired, on an address this computer has never seen
    waitingForItsCode,       // pairing: the user reads the code and types it
};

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
    // New strangers at four a second on the server's clock, each from an
    // address it has not seen for over a minute, while the user types.
    AddressCrowd crowd(port, {.address = [](std::size_t n) { return "127.0.5." + std::to_string(1 + n % 250); },
                              .manner = Manner::sayingHello,
                              .holders = 12,
                              .perSecond = 0,
                              .beforeEach = [this] { clock->advance(250ms); }});
    ASSERT_TRUE(crowd.waitForClosed(80));  // twenty seconds' worth
    EXPECT_EQ(typeOf(pairing.pair(code())), "paired");
}

TEST_F(Admission, APhonePushedOutWhileWaitingIsToldOfOnTheServer) {
    EXPECT_FALSE(interrupted());
    {
        // The crowd came first: the phone is one more newcomer among them.
        AddressCrowd crowd(port, {.address = [](std::size_t n) { return "127.0.5." + std::to_string(1 + n % 250); },
                                  .manner = Manner::sayingHello,
                                  .holders = 12,
                                  .perSecond = 200,
                                  .beforeEach = [this] { clock->advance(250ms); }});
        ASSERT_TRUE(crowd.waitForClosed(20));
        TestPhone pairing(port, "127.0.0.2");
        pairing.hello();
        EXPECT_TRUE(pairing.closedByServerWithin(20s));
        // Instead of a pairing that fails without a word.
        EXPECT_TRUE(interrupted());
    }
    main.call([&] {
        server->refreshCode();
        return 0;
    });
    EXPECT_FALSE(interrupted());
}

TEST_F(Admission, SilentStrangersPushedOutInterruptNoPairing) {
    AddressCrowd crowd(port,
                       {.address = freshAddress, .manner = Manner::silent, .holders = 12, .perSecond = 0, .beforeEach = nullptr});
    ASSERT_TRUE(crowd.waitForClosed(200));
    EXPECT_FALSE(interrupted());
}

// What happened to the phone's last try.
enum class Before { pushedOutWhileProving, pushedOutWhileWaiting, turnedAway };

TEST_F(Admission, APhonePushedOutOrTurnedAwayGetsInAtItsNextTry) {
    Raw key = pairAndLeave();
    int row = 0;
    for (const Before before : {Before::pushedOutWhileProving, Before::pushedOutWhileWaiting, Before::turnedAway}) {
        for (const bool pairedThere : {true, false}) {
            // Newcomers never push out a phone on the address it proved its
            // key from while it proves it again, nor once it has waited
            // longest; only a table of phones turns it away.
            if (pairedThere && before != Before::turnedAway) continue;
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
                    others.push_back(stranger(port, freshAddress(static_cast<std::size_t>(5000 + row * 10 + i)),
                                              Manner::sayingHello));
                }
            } else {
                // Strangers from addresses never seen hold every place but one, then the phone comes.
                for (int i = 0; i < 7; ++i) {
                    others.push_back(stranger(port, freshAddress(static_cast<std::size_t>(6000 + row * 100 + i)),
                                              Manner::sayingHello));
                }
                TestPhone phone(port, from);
                phone.hello();
                if (before == Before::pushedOutWhileWaiting) settle(phone);
                // More come, a second apart, until it is gone: it is slow to
                // prove its key, or its user slow to type the code.
                for (int i = 7; i < 40 && !phone.closedByServerWithin(20ms); ++i) {
                    clock->advance(1s);
                    others.push_back(stranger(port, freshAddress(static_cast<std::size_t>(6000 + row * 100 + i)),
                                              Manner::sayingHello));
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

TEST_F(Admission, TurnedAwayConnectionsCountAgainstTheirAddress) {
    const Raw key = pairAndLeave();
    std::vector<std::unique_ptr<TestPhone>> phones;
    for (int i = 0; i < 8; ++i) {
        phones.push_back(std::make_unique<TestPhone>(port, "127.0.0.1"));
        phones.back()->hello();
        ASSERT_EQ(typeOf(phones.back()->auth(key, phones.back()->challenge)), "authenticated");
    }
    // An address turned away more often than it may hold connections at once.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(TestPhone(port, "127.0.3.3").closedByServerWithin(20s));
    phones.resize(6);
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 6; }));
    auto clean = stranger(port, "127.0.3.4", Manner::sayingHello);
    auto counted = stranger(port, "127.0.3.3", Manner::sayingHello);
    // The next newcomer takes the place of the one whose address keeps failing,
    // though the other came first.
    TestPhone newcomer(port, "127.0.3.5");
    EXPECT_EQ(typeOf(newcomer.read()), "helloAck");
    EXPECT_TRUE(counted->closedByServerWithin(20s));
    settle(*clean);
}

}  // namespace
}  // namespace linktest
