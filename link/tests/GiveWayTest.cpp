// Whom the server closes when room is needed: never a connection whose first
// bytes may not have been heard yet, nor one whose bytes (a proof, perhaps)
// were read and not yet handled, nor a silent one from a proven address in
// its time to say hello; among the rest, as LinkServerOptions says.
#include "ClientState.h"
#include "FakeConnection.h"
#include "GiveWay.h"

#include <gtest/gtest.h>

#include <chrono>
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
    int silentUntilMs = 0;   // from a proven address: in its time to say hello until then
    std::uint64_t heardAfter = 0;  // arrivals before it was heard, when it spoke
};

struct GiveWayCase {
    const char* what;
    std::vector<HeldOne> held;
    std::uint64_t admitted;
    std::uint64_t rounds;
    std::size_t capacity;
    bool forNewcomer;      // else for lack of descriptors
    const char* givesWay;  // "" for none
    int nowMs = 0;
};

sembrel::LinkServer::TimePoint at(int ms) { return sembrel::LinkServer::TimePoint{} + std::chrono::milliseconds(ms); }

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
        state->heardAfter = held.heardAfter;
        state->silentUntil = at(held.silentUntilMs);
        (held.spoke ? spoken : silent)[held.number] = state.get();
        states.push_back(std::move(state));
    }
    const sembrel::ClientState* out = sembrel::firstToGiveWay({silent, spoken, c.admitted, c.rounds, c.capacity,
                                                                     c.forNewcomer, at(c.nowMs)});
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
         {{"waiting longest", 0, 1, true}, {"stalled", 1, 1, true}, {"proving", 2, 1, true, true}, {"b0", 9, 3}}, 10, 3,
         8, newcomer, "stalled"},
        // The one waiting longest (a phone whose user types the code) goes
        // only once no other is kept just by bytes not handled yet.
        {"the other is the one waiting longest: none", {{"waiting longest", 0, 1, true}, {"proving", 1, 1, true, true},
         {"b0", 9, 3}}, 10, 3, 8, newcomer, ""},
        {"the one waiting longest the only settled one, a hello on its way in its round trip: none",
         {{"waiting longest", 0, 1, true}, {"hello", 5, 2, true, true}, {"b0", 9, 3}}, 10, 3, 8, newcomer, ""},
        {"the one waiting longest, none on their way: that one",
         {{"waiting longest", 0, 1, true}, {"hello", 5, 2, true}, {"b0", 9, 3}}, 10, 3, 8, newcomer, "waiting longest"},
        {"the only settled one has its proof on its way, the rest just taken in: none",
         silentBatch(8, 2, 3, {{"proving", 0, 1, true, true}}), 10, 3, 8, descriptors, ""},
        {"all in their round trip, the oldest has bytes on their way: the next oldest",
         {{"proving", 0, 1, true, true}, {"hello", 1, 1, true}, {"later", 2, 1, true}}, 3, 1, 8, newcomer, "hello"},
        {"a newcomer, and the only one in place has its proof on its way: none", {{"proving", 0, 1, true, true}}, 9, 2,
         8, newcomer, ""},
        // A silent one from a proven address, in its time to say hello:
        // however many came after it, and however many rounds.
        {"out of descriptors, the oldest silent one is in its time: the next",
         silentBatch(1, 7, 1, {{"slow phone", 0, 1, false, false, 1000}}), 8, 9, 8, descriptors, "b0", 999},
        {"to a newcomer, the oldest silent one is in its time: the next",
         silentBatch(1, 7, 1, {{"slow phone", 0, 1, false, false, 1000}}), 300, 9, 8, newcomer, "b0", 500},
        {"to a newcomer, its time is over: that one", silentBatch(1, 7, 1, {{"slow phone", 0, 1, false, false, 1000}}),
         300, 9, 8, newcomer, "slow phone", 1000},
        {"to a newcomer, none but those in their time, however long they were silent: none",
         {{"slow phone", 0, 1, false, false, 1000}, {"its other try", 1, 1, false, false, 1000}}, 5000, 90, 8, newcomer,
         "", 999},
        {"out of descriptors, none but one whose time is over: that one", {{"slow phone", 0, 1, false, false, 1000}}, 5000,
         90, 8, descriptors, "slow phone", 1001},
    };
    for (const GiveWayCase& c : cases) EXPECT_EQ(chosenOf(c), c.givesWay) << c.what;
}

// 256 places amid a fast crowd that speaks: 300 arrivals, five rounds, a
// phone silent 99 arrivals after its admission (at 0 ms), `alsoSilent` more
// silent ones of its batch after it, one speaker before it, heard 100
// arrivals ago.
GiveWayCase lateHello(const char* what, int nowMs, std::uint64_t alsoSilent, const char* givesWay) {
    static std::vector<std::string> names;
    while (names.size() < alsoSilent) names.push_back("silent " + std::to_string(names.size()));
    std::vector<HeldOne> held{{"speaker", 100, 0, true, false, 0, 200}, {"late phone", 200, 1}};
    for (std::uint64_t i = 0; i < alsoSilent; ++i) held.push_back({names[i].c_str(), 201 + i, 1});
    return {what, held, 300, 5, 256, true, givesWay, nowMs};
}

TEST(GiveWay, ASilentOneAmidSpeakersHasAMomentToSayHello) {
    const std::vector<GiveWayCase> cases = {
        lateHello("less than 250 ms after its admission: the speaker", 249, 0, "speaker"),
        lateHello("three quarters of the places silent: the speaker", 50, 191, "speaker"),
        lateHello("250 ms after: the phone", 250, 0, "late phone"),
        lateHello("more than three quarters silent: the phone, the oldest", 50, 192, "late phone"),
    };
    for (const GiveWayCase& c : cases) EXPECT_EQ(chosenOf(c), c.givesWay) << c.what;
    // None else: the oldest of those spared.
    GiveWayCase alone = lateHello("none but those spared: the oldest", 50, 3, "late phone");
    alone.held.erase(alone.held.begin());
    EXPECT_EQ(chosenOf(alone), alone.givesWay) << alone.what;
}

// A phone whose hello came late is heard long after its admission, next to
// stallers admitted after it and heard at once: its proof is on its way
// while theirs never comes.
TEST(GiveWay, OneHeardJustNowHasItsRoundTripHoweverLongAgoItCame) {
    const std::vector<GiveWayCase> cases = {
        {"heard a quarter of the places ago: the newest settled, the phone",
         {{"waiting longest", 5, 0, true, false, 0, 6}, {"staller", 20, 0, true, false, 0, 25},
          {"late phone", 30, 0, true, false, 0, 236}}, 300, 5, 256, true, "late phone"},
        {"heard fewer ago: the staller", {{"waiting longest", 5, 0, true, false, 0, 6},
          {"staller", 20, 0, true, false, 0, 25}, {"late phone", 30, 0, true, false, 0, 237}}, 300, 5, 256, true,
         "staller"},
        {"a young silent one, and stallers heard long ago still in their round trip: the oldest staller but the one "
         "waiting longest",
         {{"waiting longest", 150, 1, true, false, 0, 151}, {"staller", 200, 1, true, false, 0, 201},
          {"later staller", 210, 1, true, false, 0, 211}, {"young", 300, 2}}, 400, 5, 256, true, "staller", 10},
    };
    for (const GiveWayCase& c : cases) EXPECT_EQ(chosenOf(c), c.givesWay) << c.what;
}

// 256 places just filled by a crowd that came after a pairing phone: the
// phone, whose user types the code, is the only one that has had its round
// trip. It goes only once no other can.
GiveWayCase waitingForItsCode(const char* what, std::vector<HeldOne> others, const char* givesWay, int nowMs = 10) {
    others.insert(others.begin(), HeldOne{"waiting longest", 0, 0, true, false, 0, 1});
    return {what, others, 260, 5, 256, true, givesWay, nowMs};
}

TEST(GiveWay, APhoneWaitingForItsCodeGoesLastInATableJustFilled) {
    const std::vector<GiveWayCase> cases = {
        waitingForItsCode("stallers heard long ago in their round trip: the oldest staller",
                          {{"staller", 10, 1, true, false, 0, 11}, {"later staller", 20, 1, true, false, 0, 21}},
                          "staller"),
        waitingForItsCode("one heard just now: that one", {{"heard now", 10, 1, true, false, 0, 250}}, "heard now"),
        waitingForItsCode("silent ones in their 250 ms: the oldest of them",
                          {{"young", 100, 2}, {"younger", 200, 3}}, "young"),
        waitingForItsCode("a silent one past its 250 ms beside a staller: the silent one",
                          {{"staller", 10, 1, true, false, 0, 11}, {"hushed", 100, 2}}, "hushed", 250),
        waitingForItsCode("none else but one whose proof is on its way: none",
                          {{"proving", 10, 1, true, true, 0, 11}}, ""),
        waitingForItsCode("none else: that one", {}, "waiting longest"),
    };
    for (const GiveWayCase& c : cases) EXPECT_EQ(chosenOf(c), c.givesWay) << c.what;
}

}  // namespace
}  // namespace linktest
