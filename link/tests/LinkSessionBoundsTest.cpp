// What a peer that has not proved itself may cost a session: steps (reads
// and lines) until its owner allows more, one line per turn of the main
// thread's queue, and replies it leaves unread.
#include "FakeConnection.h"
#include "TurnLane.h"
#include "sembrel/LinkSession.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace sembrel {
namespace {

// The main thread's queue, run by the test one turn at a time.
struct Turns {
    std::deque<std::function<void()>> waiting;
    Executor executor() {
        return [this](std::function<void()> task) { waiting.push_back(std::move(task)); };
    }
    bool runOne() {
        if (waiting.empty()) return false;
        auto task = std::move(waiting.front());
        waiting.pop_front();
        task();
        return true;
    }
    void runAll() {
        while (runOne()) {
        }
    }
};

std::string lines(const std::string& name, int count) {
    std::string all;
    for (int i = 0; i < count; ++i) all += R"({"type":")" + name + std::to_string(i) + "\"}\n";
    return all;
}

struct Peer {
    Peer(Turns& turns, std::vector<std::string>& log)
        : session(LinkSession::make(connection, turns.executor())) {
        session->onMessage = [&log](const LinkMessage& m) { log.push_back(m.type); };
        session->onClosed = [this] { ++closed; };
        session->start();
        connection->becomeReady();
    }
    std::shared_ptr<linktest::FakeConnection> connection = std::make_shared<linktest::FakeConnection>();
    std::shared_ptr<LinkSession> session;
    int closed = 0;
};

TEST(LinkSessionBounds, AHeldBackPeerIsReadNoMoreUntilAllowedAndTakesOneLineATurn) {
    Turns turns;
    std::vector<std::string> handled;
    Peer peer(turns, handled);
    peer.session->allowSteps(5);
    ASSERT_TRUE(peer.connection->deliver(lines("a", 10)));  // the read is one step
    for (std::size_t turn = 1; turn <= 4; ++turn) {
        EXPECT_EQ(handled.size(), turn) << "one line a turn";
        turns.runOne();
    }
    turns.runAll();
    EXPECT_EQ(handled.size(), 4u) << "no steps left";
    EXPECT_FALSE(peer.connection->pendingRead) << "nothing is read while held back";

    peer.session->allowSteps(3);
    turns.runAll();
    EXPECT_EQ(handled.size(), 7u);
    EXPECT_FALSE(peer.connection->pendingRead);

    // Once it has proved itself: the rest at once, and reading again.
    peer.session->allowSteps(std::nullopt);
    EXPECT_TRUE(turns.runOne());
    EXPECT_EQ(handled.size(), 10u);
    EXPECT_TRUE(turns.waiting.empty());
    EXPECT_TRUE(peer.connection->pendingRead);
    EXPECT_EQ(peer.closed, 0);
}

TEST(LinkSessionBounds, FloodingPeersTakeTurnsWithEachOther) {
    Turns turns;
    std::vector<std::string> handled;
    Peer first(turns, handled), second(turns, handled);
    for (auto* peer : {&first, &second}) peer->session->allowSteps(100);
    ASSERT_TRUE(first.connection->deliver(lines("a", 3)));
    ASSERT_TRUE(second.connection->deliver(lines("b", 3)));
    turns.runAll();
    EXPECT_EQ(handled, (std::vector<std::string>{"a0", "b0", "a1", "b1", "a2", "b2"}));
    EXPECT_TRUE(first.connection->pendingRead && second.connection->pendingRead);
}

TEST(LinkSessionBounds, AHeldBackPeerThatHasGoneIsClosed) {
    Turns turns;
    std::vector<std::string> handled;
    Peer peer(turns, handled);
    peer.session->allowSteps(2);
    ASSERT_TRUE(peer.connection->deliver(lines("a", 4), /*isComplete=*/true));
    turns.runAll();
    EXPECT_EQ(handled, std::vector<std::string>{"a0"});
    EXPECT_EQ(peer.closed, 1);
}

TEST(LinkSessionBounds, ADroppedPayloadTakesNoStepsAndIsReadInFullReads) {
    Turns turns;
    std::vector<std::string> handled;
    Peer peer(turns, handled);
    int dropped = 0;
    peer.session->keepsPayload = [] { return false; };
    peer.session->onAudioDropped = [&] { ++dropped; };
    peer.session->setLineLimit(4096);
    peer.session->allowSteps(4);
    EXPECT_EQ(peer.connection->lastMaxLength, LinkSession::maxReadBytes) << "asked before the limit was set";
    ASSERT_TRUE(peer.connection->deliver("{\"byteCount\":1048576,\"type\":\"audio\"}\n"));  // a read and a line
    turns.runAll();
    EXPECT_EQ(peer.connection->lastMaxLength, LinkSession::maxReadBytes);
    const std::string chunk(65'536, 'z');
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(peer.connection->deliver(chunk)) << "read " << i;
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(peer.connection->lastMaxLength, 4096u) << "lines again: reads no longer than one";
    ASSERT_TRUE(peer.connection->deliver(lines("after", 1)));
    turns.runAll();
    EXPECT_EQ(handled, std::vector<std::string>{"after0"});
    EXPECT_FALSE(peer.connection->pendingRead) << "four steps taken";
}

TEST(LinkSessionBounds, APeerThatLeavesRepliesUnreadIsClosedPastTheLimit) {
    Turns turns;
    std::vector<std::string> handled;
    Peer reading(turns, handled), notReading(turns, handled);
    notReading.connection->peerReadsNothing = true;
    auto error = LinkMessage::make("error");
    error.reason = "Pairing is required.";
    for (auto* peer : {&reading, &notReading}) peer->session->setUnsentLimit(200);
    int sent = 0;
    while (notReading.closed == 0 && sent < 100) {
        reading.session->send(error);
        notReading.session->send(error);
        ++sent;
    }
    EXPECT_EQ(notReading.closed, 1);
    EXPECT_GT(sent, 1);
    EXPECT_LE(notReading.connection->unsent, 200u + notReading.connection->sent.back().size());
    EXPECT_EQ(reading.closed, 0);
    // Unbounded again once it has proved itself.
    notReading.session->setUnsentLimit(std::nullopt);
    Peer proved(turns, handled);
    proved.connection->peerReadsNothing = true;
    for (int i = 0; i < 100; ++i) proved.session->send(error);
    EXPECT_EQ(proved.closed, 0);
}

TEST(LinkSessionBounds, APeerInItsHandshakeIsHeardAtOnceWhileFloodersWaitTheirTurns) {
    Turns turns;
    std::vector<std::string> handled;
    Peer flooder(turns, handled), phone(turns, handled);
    for (auto* peer : {&flooder, &phone}) peer->session->allowSteps(16);
    flooder.session->setLinesAtOnce(0);
    phone.session->setLinesAtOnce(2);
    ASSERT_TRUE(flooder.connection->deliver(lines("f", 3)));
    EXPECT_TRUE(handled.empty()) << "a flooder's read only books a turn";
    // Each of the phone's lines is taken as it arrives and the next read asked for, no turn run.
    for (const char* step : {"hello", "auth"}) {
        ASSERT_TRUE(phone.connection->deliver(lines(step, 1))) << step;
        ASSERT_FALSE(handled.empty());
        EXPECT_EQ(handled.back(), std::string(step) + "0");
    }
    EXPECT_EQ(handled.size(), 2u);
    EXPECT_TRUE(phone.connection->pendingRead);
    // Past its two, the phone's lines wait their turns too.
    ASSERT_TRUE(phone.connection->deliver(lines("more", 2)));
    EXPECT_EQ(handled.size(), 2u) << "its read only books a turn now";
    turns.runAll();
    EXPECT_EQ(handled, (std::vector<std::string>{"hello0", "auth0", "f0", "more0", "f1", "more1", "f2"}));
}

TEST(LinkSessionBounds, ALaneRunsOneTaskPerTurnOfTheMainQueue) {
    Turns turns;
    auto lane = TurnLane::make(turns.executor());
    std::vector<std::string> ran;
    auto inLane = lane->executor();
    for (int i = 0; i < 3; ++i) inLane([&ran, i] { ran.push_back("lane" + std::to_string(i)); });
    turns.executor()([&ran] { ran.push_back("main0"); });
    turns.executor()([&ran] { ran.push_back("main1"); });
    EXPECT_EQ(turns.waiting.size(), 3u) << "the lane books one turn however many wait in it";
    turns.runAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"lane0", "main0", "main1", "lane1", "lane2"}));
    lane.reset();
    inLane([&ran] { ran.push_back("gone"); });
    turns.runAll();
    EXPECT_EQ(ran.back(), "lane2") << "a lane that is gone drops its tasks";
}

}  // namespace
}  // namespace sembrel
