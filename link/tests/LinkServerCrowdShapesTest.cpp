// A paired phone against crowds of every shape, on the real clock as a
// user's desktop runs: strangers from a fresh address per connection, a
// network's addresses in turn at a slow pace, more addresses than the server
// remembers, and addresses that keep reconnecting, silent or saying hello,
// beside idle ones. Outcomes are asserted; the times are only printed
// (link_bench measures them on an optimised build).
#include "AddressCrowd.h"
#include "PhoneTries.h"
#include "ServerHarness.h"
#include "TestPhone.h"

#include <cctype>
#include <iostream>
#include <sstream>

namespace linktest {
namespace {

using namespace std::chrono_literals;
using Manner = StrangerCrowd::Manner;

struct Shape {
    const char* name;
    std::vector<AddressCrowd::Plan> crowds;
    int idle = 0;          // strangers that connect, say hello and stay
    std::size_t warmUp;    // connections the server has closed before the phone tries
    // A phone from an address never seen gets in too, whatever the timing
    // (against a flood faster than it answers it gets each newcomer's
    // handful of arrivals, so there it is only measured).
    bool anyPhoneAddress;
};

std::string ofNetwork(std::size_t n) { return "127.0.5." + std::to_string(1 + n % 250); }
std::string ofElevenHundred(std::size_t n) { return freshAddress(100'000 + n % 1100); }
std::string ofSixty(std::size_t n) { return "127.0.6." + std::to_string(1 + n % 60); }
std::string ofOne(std::size_t) { return "127.0.7.7"; }

AddressCrowd::Plan plan(std::string (*address)(std::size_t), Manner manner, std::size_t holders,
                        double perSecond = 0) {
    return {.address = address, .manner = manner, .holders = holders, .perSecond = perSecond, .beforeEach = nullptr};
}

std::vector<Shape> shapes() {
    const auto hello = Manner::sayingHello;
    const auto silent = Manner::silent;
    return {
        {"a fresh address each, silent, 1000/s", {plan(freshAddress, silent, 12, 1000)}, 0, 300, false},
        {"a fresh address each, saying hello, 1000/s", {plan(freshAddress, hello, 12, 1000)}, 0, 300, false},
        {"a fresh address each, saying hello, as fast as closed", {plan(freshAddress, hello, 12)}, 0, 300, false},
        {"250 addresses of one /24, 4/s", {plan(ofNetwork, hello, 12, 4)}, 0, 2, true},
        {"1,100 addresses in turn, as fast as closed", {plan(ofElevenHundred, hello, 16)}, 0, 3000, false},
        {"60 addresses reconnecting, silent and saying hello, beside idle ones",
         {plan(ofSixty, silent, 30), plan(ofSixty, hello, 30)},
         3,
         600,
         true},
        {"one address, twenty at once, reconnecting", {plan(ofOne, hello, 20)}, 0, 300, true},
    };
}

class CrowdShapes : public ServerHarness, public ::testing::WithParamInterface<std::size_t> {
protected:
    void adjust(sembrel::LinkServerOptions& options) override { options.clock = platform::Sleeper::real(); }

    // Idle strangers, then the crowds, warmed up.
    void gather(const Shape& shape) {
        for (int i = 0; i < shape.idle; ++i) {
            idle_.push_back(stranger(port, "127.0.8." + std::to_string(1 + i), Manner::sayingHello));
        }
        for (const auto& plan : shape.crowds) crowds_.push_back(std::make_unique<AddressCrowd>(port, plan));
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (closed() < shape.warmUp && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
        ASSERT_GE(closed(), shape.warmUp);
    }
    std::size_t closed() const {
        std::size_t total = 0;
        for (const auto& crowd : crowds_) total += crowd->closedByServer();
        return total;
    }

    std::vector<std::unique_ptr<TestPhone>> idle_;
    std::vector<std::unique_ptr<AddressCrowd>> crowds_;
};

std::string shapeName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name;
    for (const char c : std::string(shapes()[info.param].name)) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    }
    return name;
}

TEST_P(CrowdShapes, APairedPhoneGetsIn) {
    const Shape shape = shapes()[GetParam()];
    const Raw key = pairedPhone()->key;
    gather(shape);
    // From the address it proved its key from, then from one never seen.
    for (const std::string& from : {"127.0.0.1", "127.0.0.2"}) {
        std::ostringstream tries;
        int in = 0;
        for (int i = 0; i < 20; ++i) {
            const Try attempt = authenticateFrom(port, key, from);
            tries << (attempt.authenticated ? "in" : "out") << " " << attempt.took.count() << " us; ";
            in += attempt.authenticated ? 1 : 0;
        }
        if (from == std::string("127.0.0.1") || shape.anyPhoneAddress) {
            EXPECT_GE(in, 19) << "from " << from << ": " << tries.str();
        }
        std::cout << "[ shape    ] " << shape.name << ", phone from " << from << ": " << tries.str() << "\n";
    }
}

TEST_P(CrowdShapes, APhoneWaitingForItsCodeWhenTheCrowdComesKeepsItsPlace) {
    const Shape shape = shapes()[GetParam()];
    TestPhone pairing(port, "127.0.0.2");
    pairing.hello();
    settle(pairing);
    gather(shape);
    EXPECT_EQ(typeOf(pairing.pair(code())), "paired");
}

INSTANTIATE_TEST_SUITE_P(Link, CrowdShapes, ::testing::Range<std::size_t>(0, shapes().size()), shapeName);

}  // namespace
}  // namespace linktest
