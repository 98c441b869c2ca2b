// Whom the server closes when room is needed: never a connection whose first
// bytes may not have been heard yet, nor one whose bytes (a proof, perhaps)
// were read and not yet handled; among the rest, as LinkServerOptions says.
#include "ClientState.h"
#include "FakeConnection.h"
#include "GiveWay.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace linktest {
namespace {

struct HeldOne {
    const char* name;
    std::uint64_t number;    // in the order of admission
    std::uint64_t handOver;  // the round it came in
    bool spoke = false;
    bool bytesOnTheirWay = false;
};

struct GiveWayCase {
    const char* what;
    std::vector<HeldOne> held;
    std::uint64_t admitted;
    std::uint64_t rounds;
    std::size_t capacity;
    bool forNewcomer;      // else for lack of descriptors
    const char* givesWay;  // "" for none
};

std::string chosenOf(const GiveWayCase& c) {
    std::vector<std::shared_ptr<sembrel::ClientState>> states;
    std::map<std::uint64_t, sembrel::ClientState*> silent, spoken;
    for (const HeldOne& held : c.held) {
        auto connection = std::make_shared<FakeConnection>();
        connection->bytesOnTheirWay = held.bytesOnTheirWay;
        auto state = std::make_shared<sembrel::ClientState>();
        state->session = sembrel::LinkSession::make(connection);
        state->address = held.name;
        state->number = held.number;
        state->handOver = held.handOver;
        state->spoke = held.spoke;
        (held.spoke ? spoken : silent)[held.number] = state.get();
        states.push_back(std::move(state));
    }
    const sembrel::ClientState* out = sembrel::firstToGiveWay({silent, spoken, c.admitted, c.rounds, c.capacity,
                                                                     c.forNewcomer});
    return out ? out->address : "";
}

// A batch of `count` silent ones numbered from `first`, all in round `round`.
std::vector<HeldOne> silentBatch(std::uint64_t first, std::uint64_t count, std::uint64_t round, std::vector<HeldOne> also = {}) {
    static const char* names[] = {"b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7"};
    for (std::uint64_t i = 0; i < count; ++i) also.push_back({names[i], first + i, round});
    return also;
}

TEST(GiveWay, NeverOneNotHeardYetNorOneWithBytesNotHandled) {
    constexpr bool newcomer = true, descriptors = false;
    const std::vector<GiveWayCase> cases = {
        // Eight places; a silent one may go once one arrival came after it,
        // and (but to a newcomer) two rounds after its own.
        {"out of descriptors, a batch just taken in: none of it", silentBatch(0, 8, 1), 8, 1, 8, descriptors, ""},
        {"out of descriptors, one round after that batch's: none of it", silentBatch(0, 8, 1), 8, 2, 8, descriptors, ""},
        {"out of descriptors, two rounds after: the oldest", silentBatch(0, 8, 1), 8, 3, 8, descriptors, "b0"},
        {"to a newcomer of that batch, half the table after the oldest, none else: the oldest", silentBatch(0, 8, 1), 8,
         1, 8, newcomer, "b0"},
        {"to a newcomer of its batch, a phone not read yet beside one that said hello a round before: that one",
         silentBatch(2, 6, 2, {{"hello", 1, 1, true}}), 8, 2, 8, newcomer, "hello"},
        {"the oldest silent one has bytes on their way: the next", silentBatch(1, 2, 1, {{"phone", 0, 1, false, true}}),
         3, 3, 8, descriptors, "b0"},
        {"a settled one whose proof is read and not handled, beside one that is not: the other",
         {{"stalled", 0, 1, true}, {"proving", 1, 1, true, true}, {"b0", 9, 3}}, 10, 3, 8, newcomer, "stalled"},
        {"the only settled one has its proof on its way, the rest just taken in: none",
         silentBatch(8, 2, 3, {{"proving", 0, 1, true, true}}), 10, 3, 8, descriptors, ""},
        {"all in their round trip, the oldest has bytes on their way: the next oldest",
         {{"proving", 0, 1, true, true}, {"hello", 1, 1, true}, {"later", 2, 1, true}}, 3, 1, 8, newcomer, "hello"},
        {"a newcomer, and the only one in place has its proof on its way: none", {{"proving", 0, 1, true, true}}, 9, 2,
         8, newcomer, ""},
    };
    for (const GiveWayCase& c : cases) EXPECT_EQ(chosenOf(c), c.givesWay) << c.what;
}

}  // namespace
}  // namespace linktest
