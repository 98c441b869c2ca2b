// Crowds drawn from seeds against the real server over real sockets: IPv4 on
// loopback and IPv6 in a network of the test's own (IPv4 alone where the
// system allows none). Amid each crowd (floods of lines that never read
// their replies among its conducts) a phone that knows its key tries
// twenty times (proving at once from the address it paired from or a new
// one, or midway through a handshake it leaves waiting; in some crowds after
// this computer has started again; in some crowds the server's threads on
// one core that the crowd saturates, so its lines are read late), and must get in
// within 1 s in at least nineteen; then a user pairs with the right code,
// waiting for it amid the crowd, or behind connections that stalled before
// it while a silent burst overflows the places, or while the code runs out
// (the card must say so at that moment), or after a neighbour's wrong
// codes, and must pair, or what the pairing card reads must say what blocks
// it and the way out must work (when it blames connections that fill every
// place until they stop: once they have and the card says so, a phone
// connecting again pairs while its user types). A third of the crowds hold
// more open than the server has places, so it pushes some out while the
// phones try, and half of those go on while the user types for longer than
// the places take to turn over. Time
// is the server's own clock, which the crowd moves by one connection's share
// at its rate as each opens, so a loaded machine slows the crowd with the
// server (link_bench times it on the real clock).
// In a quarter of the crowds a fast crowd (5,000 to 10,000 a second) holds
// more than the places, most of it saying hello 5 to 30 ms after connecting
// and an eighth to a quarter of it silent, and the phones come from new
// addresses and say hello 5 to 100 ms of the server's clock after connecting
// (the pairing phone 5 to 300 ms: one cut before it was heard is told on the
// card, and connecting again as it says pairs).
// TV_LINK_CROWD_SEED sets the first seed, TV_LINK_CROWD_COUNT the number of
// crowds; TV_LINK_CROWD_LATE_HELLO=1 makes every crowd one of those.
#include "CrowdDraw.h"
#include "MainThread.h"
#include "OwnNetwork.h"
#include "PhoneTries.h"
#include "QuietServer.h"
#include "TestPhone.h"
#include "TestSupport.h"
#include "sembrel/LinkServer.h"

#include "platform/concurrency/ManualSleeper.h"

#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

namespace linktest {
namespace {

using namespace std::chrono_literals;
using Clock = platform::Sleeper::Clock;

std::uint64_t variable(const char* name, std::uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

// What the pairing card reads from the server.
struct Card {
    int phones = 0;
    bool locked = false;
    bool expired = false;
    int refused = 0;
    bool interrupted = false;
    bool crowded = false;

    std::string text() const {
        std::ostringstream out;
        out << phones << " phones" << (locked ? ", locked" : "") << (expired ? ", expired" : "")
            << (refused ? ", " + std::to_string(refused) + " refused" : "") << (interrupted ? ", interrupted" : "")
            << (crowded ? ", crowded" : "");
        return out.str();
    }
};

class CrowdRun {
public:
    CrowdRun(const CrowdDraw& draw, std::uint64_t seed) : draw_(draw), random_(seed), where_(draw.where) {
        ::sched_getaffinity(0, sizeof(cpu_set_t), &anyCore_);
        if (draw_.oneCore) onOneCore();
        server_ = quietServer(main_, dir_.path(), draw.where.ipv6 ? "" : "127.0.0.1", clock_, places_);
        port_ = main_.call([&] { return server_->port().value_or(0); });
    }
    ~CrowdRun() {
        crowd_.reset();
        burst_.reset();
        main_.call([&] {
            server_->stop();
            server_.reset();
            ::sched_setaffinity(0, sizeof(cpu_set_t), &anyCore_);
            return 0;
        });
        ::sched_setaffinity(0, sizeof(cpu_set_t), &anyCore_);
    }

    void run() {
        ASSERT_NE(port_, 0);
        pairFrom(where_.phone(), "before the crowd");
        ASSERT_FALSE(key_.empty()) << "the phone could not pair before the crowd came";
        if (draw_.restartsFirst) restart();
        startTheCrowd();
        if (::testing::Test::HasFatalFailure()) return;
        int within = 0;
        std::ostringstream tries;
        for (int i = 0; i < 20; ++i) {
            const auto [in, took, how] = knownPhoneTry();
            const bool inTime = in && took <= 1s;
            within += inTime ? 1 : 0;
            tries << how << (in ? " in " : " out ") << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                  << " ms; ";
            noteCard("after a phone's try");
        }
        EXPECT_GE(within, 19) << "tries within 1 s of the server's clock: " << tries.str();
        waitingForTheCode();
        afterANeighboursWrongCodes();
        stopTheCrowd();
        std::cout << "[ crowd    ] " << draw_.describe() << ": " << within << " of 20 within 1 s; pairing "
                  << pairings_.str() << "; " << greeted_ << " connections, " << closed_ << " closed by the server\n";
    }

private:
    // The main thread (and the server's threads it makes) on the first core
    // this process may use; this thread, which makes the crowd's threads
    // and runs the phones, on the others where there are more.
    void onOneCore() {
        cpu_set_t server, others;
        CPU_ZERO(&server);
        CPU_ZERO(&others);
        for (int core = 0; core < CPU_SETSIZE; ++core) {
            if (!CPU_ISSET(core, &anyCore_)) continue;
            if (CPU_COUNT(&server) == 0) {
                CPU_SET(core, &server);
            } else {
                CPU_SET(core, &others);
            }
        }
        if (CPU_COUNT(&others) == 0) others = server;
        main_.call([&] { return ::sched_setaffinity(0, sizeof(cpu_set_t), &server); });
        ::sched_setaffinity(0, sizeof(cpu_set_t), &others);
    }

    struct KnownTry {
        bool in = false;
        Clock::duration took{};
        const char* how = "";
    };

    // The crowd comes, and the server has greeted some of it.
    void startTheCrowd() {
        const auto tick = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / draw_.perSecond));
        // A few at a time wait for the server to take them, as they would for
        // a server that keeps up with them (link_bench floods it instead); a
        // listener's batch of them for a server on one core.
        const std::size_t ahead = draw_.oneCore ? 64 : 16;
        crowd_ = std::make_unique<Crowd>(draw_.plan(port_, ahead, [this, tick] { clock_->advance(tick); }));
        const std::size_t warm = std::min<std::size_t>(draw_.open, 200);
        ASSERT_TRUE(crowd_->waitForGreeted(warm)) << "the server greeted " << crowd_->greeted() << " of the crowd, "
                                                  << crowd_->failedToConnect() << " failed to connect";
        // Phones that say hello late come amid a full table.
        if (draw_.lateHello) ASSERT_TRUE(crowd_->waitForClosed(1)) << "the crowd never filled the " << places_ << " places";
    }

    // Stops this computer's server and starts it again on the same stored trust.
    void restart() {
        main_.call([&] {
            server_->stop();
            server_.reset();
            return 0;
        });
        server_ = quietServer(main_, dir_.path(), draw_.where.ipv6 ? "" : "127.0.0.1", clock_, places_);
        port_ = main_.call([&] { return server_->port().value_or(0); });
        ASSERT_NE(port_, 0);
        ASSERT_TRUE(main_.call([&] { return server_->hasPairedDevice().get(); })) << "the pairing was not kept";
    }

    Card card() {
        return main_.call([&] {
            return Card{server_->authenticatedClients().get(), server_->pairingLocked().get(),
                        server_->codeExpired().get(), server_->devicesRefused().get(),
                        server_->pairingInterrupted().get(), server_->crowded().get()};
        });
    }

    // With room for the whole crowd nothing may be pushed out, and the card
    // may never say so; with fewer places it may once the server has closed
    // some of the crowd, or of a silent burst larger than the places.
    void noteCard(const char* when) {
        const Card now = card();
        const std::size_t crowdCut = draw_.overflows() ? closed_ + (crowd_ ? crowd_->closedByServer() : 0) : 0;
        const bool pushedOut = crowdCut + burstClosed_ + (burst_ ? burst_->closedByServer() : 0) > 0;
        EXPECT_FALSE((now.interrupted || now.crowded) && !pushedOut) << when << ": the card says " << now.text();
    }

    std::string code() { return main_.call([&] { return server_->pairingCode().get(); }); }

    // A phone that knows its key connects anew.
    KnownTry knownPhoneTry() {
        if (draw_.lateHello) return helloLate();
        const auto kind = random_() % 3;
        if (kind == 2) return midHandshake();
        const std::string from = kind == 0 ? where_.phone() : where_.phoneAnew(anew_++);
        const auto began = clock_->now();
        const Try attempt = authenticateFrom(port_, key_, from);
        return {attempt.authenticated, clock_->now() - began, kind == 0 ? "at once" : "at once, new address"};
    }

    // From a new address, with its hello 5 to 100 ms of the server's clock
    // after connecting; its second counts from the hello.
    KnownTry helloLate() {
        TestPhone phone(port_, where_.phoneAnew(anew_++));
        phone.mayBeClosed = true;
        waitOnTheServersClock(clock_->now(), std::chrono::microseconds(5000 + random_() % 95'000));
        const auto began = clock_->now();
        phone.sendLine(R"({"deviceName":"Test phone","type":"hello","version":1})");
        const auto ack = phone.read();
        const bool in =
            typeOf(ack) == "helloAck" && typeOf(phone.auth(key_, ack.value("challenge", ""))) == "authenticated";
        return {in, clock_->now() - began, "hello late, new address"};
    }

    // Until `late` of the server's clock has gone by since `from`, or 2 s.
    void waitOnTheServersClock(Clock::time_point from, Clock::duration late) {
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (clock_->now() - from < late && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(100us);
        }
    }

    // Says hello, then waits (the crowd going on, the server's clock jumping
    // 20 or 60 s) before it proves its key.
    KnownTry midHandshake() {
        const std::string from = random_() % 2 == 0 ? where_.phone() : where_.phoneAnew(anew_++);
        TestPhone phone(port_, from);
        const auto ack = phone.hello();
        if (typeOf(ack) != "helloAck") return {false, {}, "midway"};
        // helloAck comes on connecting: an answer to its next line says the
        // server has heard its hello before its clock jumps.
        settle(phone);
        // Fewer arrivals than its round trip, which is the places less two.
        letTheCrowdGoOn(random_() % std::min<std::size_t>(400, places_ / 4));
        clock_->advance(random_() % 2 == 0 ? 20s : 60s);
        const auto began = clock_->now();
        const bool in = typeOf(phone.auth(key_, phone.challenge)) == "authenticated";
        return {in, clock_->now() - began, "midway"};
    }

    // Up to `connections` more of the crowd's, for at most 300 ms.
    void letTheCrowdGoOn(std::size_t connections) {
        const auto until = crowd_->greeted() + connections;
        const auto end = std::chrono::steady_clock::now() + 300ms;
        while (crowd_->greeted() < until && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    }

    // Pairs with the code on a fresh connection; the reply.
    nlohmann::json pairOnce(const std::string& from) {
        TestPhone phone(port_, from);
        if (typeOf(phone.hello()) != "helloAck") return nullptr;
        const auto reply = phone.pair(code());
        if (typeOf(reply) == "paired") key_ = phone.key;
        return reply;
    }

    void pairFrom(const std::string& from, const char* when) {
        const auto reply = pairOnce(from);
        EXPECT_EQ(typeOf(reply), "paired") << when << ": " << reply.dump();
    }

    // Whether what the card says explains why the right code did not pair.
    bool explains(const nlohmann::json& reply, const Card& card) const {
        // A connection kept past the code's lifetime is closed as it runs out;
        // with fewer places than the crowd, one waiting for its code may be
        // pushed out for others, which the card says.
        if (reply.is_null()) return card.expired || (draw_.overflows() && (card.interrupted || card.locked || card.refused));
        const std::string reason = reply.value("reason", "");
        if (reason == "The pairing code expired. Refresh it on your Mac.") return card.locked || card.expired;
        if (reason == "Too many incorrect pairing codes from this device. Try again later.") return card.refused >= 1;
        return false;
    }

    // The right code did not pair: what the card says must tell why, and, a
    // new code made as it says, the phone pairs (unless the crowd itself
    // sends wrong codes, which may block each new code again: then the card
    // must say so again).
    void explainAndFollow(const nlohmann::json& reply, const std::string& from, const char* when) {
        if (typeOf(reply) == "paired") {
            pairings_ << "[at once]";
            return;
        }
        const Card now = card();
        pairings_ << "[" << now.text();
        EXPECT_TRUE(explains(reply, now)) << when << ": the right code got " << reply.dump() << " and the card says "
                                          << now.text();
        if (reply.is_null() && draw_.overflows() && now.interrupted) followTheCard(from, when);
        main_.call([&] {
            server_->refreshCode();  // "Press New code"
            return 0;
        });
        const auto again = pairOnce(from);
        if (typeOf(again) == "paired") {
            pairings_ << ", then with a new code]";
            return;
        }
        const Card after = card();
        pairings_ << ", then " << after.text() << "]";
        EXPECT_TRUE(draw_.sends(Conduct::wrongCode) && explains(again, after))
            << when << ", after a new code: " << again.dump() << "; the card says " << after.text();
    }

    // The card blamed connections from other devices that fill every place,
    // until they stop: once they have and the card says so, a user who
    // connects the phone again and types the code pairs. The crowd then
    // comes back for what follows.
    void followTheCard(const std::string& from, const char* when) {
        stopTheCrowd();
        // The server's clock moves on without the crowd until the card no
        // longer says the places are being fought over.
        EXPECT_TRUE(main_.waitUntil([&] {
            if (!server_->crowded().get()) return true;
            clock_->advance(5s);
            return false;
        })) << when << ": the crowd has stopped and the card still says " << card().text();
        const Card quiet = card();
        if (quiet.expired || quiet.locked || quiet.refused) {
            main_.call([&] {
                server_->refreshCode();  // "Press New code"
                return 0;
            });
        }
        TestPhone phone(port_, from);
        if (typeOf(phone.hello()) != "helloAck") {
            ADD_FAILURE() << when << ": once the crowd stopped, a phone connecting again was not greeted";
            return;
        }
        settle(phone);
        clock_->advance(20s);  // the user types the code
        const auto reply = phone.pair(code());
        EXPECT_EQ(typeOf(reply), "paired") << when << ": once the crowd stopped and the card said " << quiet.text()
                                           << ", the right code got " << reply.dump();
        if (typeOf(reply) == "paired") key_ = phone.key;
        pairings_ << ", once it stopped " << (typeOf(reply) == "paired" ? "paired" : "not paired");
        startTheCrowd();
    }

    void waitingForTheCode() {
        // The phones before may have used up the code's 300 s of the server's
        // clock; half the time the user starts with a new one.
        if (random_() % 2 == 0) {
            main_.call([&] {
                server_->refreshCode();
                return 0;
            });
        }
        const std::string from = random_() % 2 == 0 ? where_.phone() : where_.phoneAnew(anew_++);
        std::vector<std::unique_ptr<TestPhone>> stalled;
        if (draw_.burstBehind) {
            // The crowd has gone (those held back find so at the next wake);
            // then a few stall before the phone comes.
            stopTheCrowd();
            clock_->advance(5s);
            ASSERT_TRUE(main_.waitUntil([&] { return server_->connectedClients().get() == 0; }));
            for (std::size_t i = 0; i < *draw_.burstBehind; ++i) {
                stalled.push_back(std::make_unique<TestPhone>(port_, where_.neighbour(random_())));
                stalled.back()->hello();
            }
        }
        TestPhone phone(port_, from);
        if (draw_.lateHello) {
            // On Wi-Fi its hello comes 5 to 300 ms of the server's clock
            // late: it may be cut before this computer has heard it, and then
            // the card must say so.
            phone.mayBeClosed = true;
            const auto connected = clock_->now();
            if (typeOf(phone.takeHelloAck()) != "helloAck") return;
            waitOnTheServersClock(connected, std::chrono::microseconds(5000 + random_() % 295'000));
            phone.sendLine(R"({"deviceName":"Test phone","type":"hello","version":1})");
            phone.sendLine(R"({"type":"auth","version":1})");
            phone.read();  // "Pairing is required.", or nothing once cut
        } else {
            if (typeOf(phone.hello()) != "helloAck") {
                ADD_FAILURE() << "a pairing phone was not greeted";
                return;
            }
            settle(phone);
        }
        if (draw_.burstBehind) {
            // More silent ones than there are places, until the user has typed.
            burst_ = std::make_unique<Crowd>(silentBurst());
            ASSERT_TRUE(burst_->waitForClosed(64)) << "the burst never overflowed the " << places_ << " places";
        } else if (draw_.overflows() && random_() % 2 == 0) {
            // The user types for longer than the places take to turn over:
            // more arrivals than the places, however slow this machine is.
            const std::size_t more = places_ + random_() % places_;
            ASSERT_TRUE(crowd_->waitForGreeted(crowd_->greeted() + more))
                << "the crowd stopped at " << crowd_->greeted() << " greeted";
        } else {
            letTheCrowdGoOn(random_() % 2000);
        }
        if (draw_.codeRunsOut) {
            // To the moment it runs out, and not past it: the card says so then.
            const auto expiresAt = main_.call([&] { return server_->codeExpiresAt().get(); });
            clock_->advance(expiresAt - clock_->now());
            EXPECT_TRUE(main_.waitUntil([&] { return server_->codeExpired().get(); }))
                << "the code ran out and the card still says it can pair";
        } else {
            clock_->advance(random_() % 2 == 0 ? 20s : 60s);  // the user reads the code and types it
        }
        noteCard("while a phone waited for its code");
        const auto reply = phone.pair(code());
        if (typeOf(reply) == "paired") key_ = phone.key;
        explainAndFollow(reply, from, "the phone that waited for its code");
        if (burst_) burstClosed_ += burst_->closedByServer();
        burst_.reset();
    }

    void afterANeighboursWrongCodes() {
        const auto kind = random_() % 4;
        const int wrong = 1 + static_cast<int>(random_() % 6);
        for (int i = 0; i < wrong; ++i) {
            const std::string from = kind == 0   ? where_.phone()
                                     : kind == 1 ? where_.neighbour(random_())
                                     : kind == 2 ? where_.elsewhere(7)
                                                 : where_.fresh(1'000'000 + random_() % 1'000'000);
            TestPhone neighbour(port_, from);
            neighbour.hello();
            const std::string right = code();
            neighbour.pair(right == "000000" ? "000001" : "000000");
        }
        noteCard("after a neighbour's wrong codes");
        const std::string from = where_.phone();
        explainAndFollow(pairOnce(from), from, "pairing after a neighbour's wrong codes");
    }

    // Stops the crowd, keeping what it did for the summary.
    void stopTheCrowd() {
        if (!crowd_) return;
        greeted_ += crowd_->greeted();
        closed_ += crowd_->closedByServer();
        crowd_.reset();
    }

    Crowd::Plan silentBurst() {
        Crowd::Plan plan;
        plan.port = port_;
        plan.address = [where = where_](std::size_t n) { return where.fresh(5'000'000 + n); };
        plan.conduct = [](std::size_t) { return Conduct::silent; };
        plan.perSecond = draw_.perSecond;
        plan.open = places_ + 64;
        plan.ahead = 16;
        const auto tick = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / draw_.perSecond));
        plan.onGreeted = [this, tick] { clock_->advance(tick); };
        return plan;
    }

    const CrowdDraw draw_;
    cpu_set_t anyCore_{};
    std::mt19937_64 random_;
    const Neighbourhood where_;
    tvtest::ScratchDir dir_;
    tvtest::MainThread main_;
    std::shared_ptr<platform::ManualSleeper> clock_ = std::make_shared<platform::ManualSleeper>();
    std::shared_ptr<sembrel::LinkServer> server_;
    std::uint16_t port_ = 0;
    Raw key_;
    std::uint64_t anew_ = 0;
    std::ostringstream pairings_;  // how each pairing went
    const std::size_t places_ = draw_.places();
    std::unique_ptr<Crowd> crowd_;
    std::size_t greeted_ = 0, closed_ = 0;  // by crowds gone
    std::unique_ptr<Crowd> burst_;   // the silent burst while the user types
    std::size_t burstClosed_ = 0;    // by the server, of a burst gone
};

// Crowds and the server share this process: each connection is two
// descriptors, and the server keeps 512 for the rest of a program. The most
// a crowd may hold open here, so that the server has room for it all.
std::size_t makeRoomForTheCrowds() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur == RLIM_INFINITY) return 1024;
    const auto room = limit.rlim_cur > 700 ? (limit.rlim_cur - 700) / 2 : 8;
    return std::min<std::size_t>(1024, room);
}

void runCrowds(bool ipv6) {
    const std::size_t room = makeRoomForTheCrowds();
#if defined(__SANITIZE_THREAD__)
    const std::uint64_t defaultCount = 1;
#else
    const std::uint64_t defaultCount = 3;
#endif
    const std::uint64_t first = variable("TV_LINK_CROWD_SEED", std::random_device{}());
    const std::uint64_t count = variable("TV_LINK_CROWD_COUNT", defaultCount);
    const bool lateHello = variable("TV_LINK_CROWD_LATE_HELLO", 0) != 0;
    std::cout << "[ crowds   ] seeds " << first << " to " << first + count - 1 << (ipv6 ? "" : "; IPv4 only: no network of its own")
              << (room < 1024 ? "; at most " + std::to_string(room) + " open: few descriptors" : "") << "\n";
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        CrowdDraw draw = CrowdDraw::from(seed, ipv6);
        if (lateHello && !draw.lateHello) {
            std::mt19937_64 apart(mixed(seed ^ 0x1A7E));
            draw.helloLateAmidAFullTable(apart);
        }
        // A burst is the places and more, which are the crowd's open and more.
        draw.open = std::min(draw.open, draw.burstBehind ? room - 96 : room);
        // With fewer places, the crowd's round trip of arrivals is seconds
        // long, so a phone's real round trip fits in it on a loaded machine.
        if (draw.overflows() && !draw.lateHello) draw.perSecond = std::min(draw.perSecond, static_cast<double>(draw.places()) / 2);
        SCOPED_TRACE(::testing::Message() << "crowd " << draw.describe() << " (again: TV_LINK_CROWD_SEED=" << seed
                                          << " TV_LINK_CROWD_COUNT=1)");
        CrowdRun(draw, seed).run();
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(LinkServerRandomCrowds, APhoneThatKnowsItsKeyGetsInAndAUserPairs) {
    runInOwnProcess("LinkServerRandomCrowds.DISABLED_InANetworkOfItsOwn");
}

// Run only by the test above, in a process of its own.
TEST(LinkServerRandomCrowds, DISABLED_InANetworkOfItsOwn) {
    if (!enterOwnNetwork()) {
        runCrowds(false);
        return;
    }
    ASSERT_TRUE(loopbackUpWith({}) && routeLocally("fd00::", 16)) << "a network of its own, but no loopback in it";
    runCrowds(true);
}

}  // namespace
}  // namespace linktest
