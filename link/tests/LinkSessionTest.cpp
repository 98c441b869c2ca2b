#include "FakeConnection.h"
#include "sembrel/LinkSession.h"

#include <gtest/gtest.h>

#include <limits>

namespace sembrel {
namespace {

// A valid line of exactly `length` bytes (before its newline).
std::string lineOfLength(std::size_t length) {
    const std::string head = R"({"type":"note","text":")";
    const std::string tail = R"("})";
    return head + std::string(length - head.size() - tail.size(), 'a') + tail;
}

std::string audioHeader(const std::string& byteCountJson) {
    return R"({"type":"audio","duration":1.5)" + byteCountJson + "}\n";
}

struct Recorder {
    std::shared_ptr<linktest::FakeConnection> connection = std::make_shared<linktest::FakeConnection>();
    std::shared_ptr<LinkSession> session = LinkSession::make(connection);
    std::vector<std::string> messages;
    std::vector<std::size_t> payloads;
    int ready = 0, closed = 0, dropped = 0;

    Recorder() {
        session->onReady = [this] { ++ready; };
        session->onMessage = [this](const LinkMessage& m) { messages.push_back(m.type); };
        session->onAudio = [this](Bytes payload) { payloads.push_back(payload.size()); };
        session->onClosed = [this] { ++closed; };
        session->onAudioDropped = [this] { ++dropped; };
        session->start();
        connection->becomeReady();
    }
    void feed(const std::vector<std::string>& reads) {
        for (const auto& bytes : reads) ASSERT_TRUE(connection->deliver(bytes)) << "no read was asked for";
    }
};

struct FramingRow {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> messages;
    std::vector<std::size_t> payloads;
    bool closed;
};

TEST(LinkSessionFraming, Table) {
    const std::string full = lineOfLength(LinkSession::maxLineBytes);
    const std::string payload(70'000, 'p');
    const FramingRow rows[] = {
        {"65,536-byte line accepted", {full + "\n"}, {"note"}, {}, false},
        {"65,536 bytes without newline wait", {full}, {}, {}, false},
        {"65,537 buffered bytes close", {full, "x"}, {}, {}, true},
        {"65,537-byte line closes", {full + "x\n"}, {}, {}, true},
        {"line split over reads", {R"({"type":)", R"("a"})", "\n"}, {"a"}, {}, false},
        {"several lines in one read", {"{\"type\":\"a\"}\n{\"type\":\"b\"}\n{\"type\":\"c\"}\n"}, {"a", "b", "c"}, {}, false},
        {"empty and invalid lines skipped", {"\n{oops\n{\"type\":\"a\"}\n"}, {"a"}, {}, false},
        {"byteCount 0 closes", {audioHeader(R"(,"byteCount":0)")}, {}, {}, true},
        {"byteCount absent closes", {audioHeader("")}, {}, {}, true},
        {"byteCount negative closes", {audioHeader(R"(,"byteCount":-5)")}, {}, {}, true},
        {"byteCount 41,943,041 closes", {audioHeader(R"(,"byteCount":41943041)")}, {}, {}, true},
        {"byteCount 41,943,040 accepted", {audioHeader(R"(,"byteCount":41943040)"), "abc"}, {}, {}, false},
        {"payload in one read with the next line",
         {audioHeader(R"(,"byteCount":5)") + "12345{\"type\":\"after\"}\n"}, {"after"}, {5}, false},
        {"payload split over reads, then a line in the same read",
         {audioHeader(R"(,"byteCount":70000)") + payload.substr(0, 1000), payload.substr(1000, 60'000),
          payload.substr(61'000) + "{\"type\":\"after\"}\n"},
         {"after"}, {70'000}, false},
        {"a full line after a large payload",
         {audioHeader(R"(,"byteCount":70000)") + payload, full + "\n"}, {"note"}, {70'000}, false},
        {"payload bytes look like a newline-free line but are not",
         {audioHeader(R"(,"byteCount":70000)"), payload}, {}, {70'000}, false},
    };
    for (const auto& row : rows) {
        Recorder r;
        r.feed(row.reads);
        EXPECT_EQ(r.messages, row.messages) << row.name;
        EXPECT_EQ(r.payloads, row.payloads) << row.name;
        EXPECT_EQ(r.closed, row.closed ? 1 : 0) << row.name;
        EXPECT_EQ(r.connection->cancels > 0, row.closed) << row.name;
        EXPECT_TRUE(r.connection->sent.empty()) << row.name << ": framing never replies";
        EXPECT_EQ(r.ready, 1);
    }
}

TEST(LinkSessionFraming, ReadsAskForAtMost64KiB) {
    Recorder r;
    EXPECT_EQ(r.connection->lastMaxLength, LinkSession::maxReadBytes);
}

TEST(LinkSessionFraming, ContentWithTheEndOfStreamIsHandledFirst) {
    Recorder r;
    ASSERT_TRUE(r.connection->deliver("{\"type\":\"last\"}\n", /*isComplete=*/true));
    EXPECT_EQ(r.messages, std::vector<std::string>{"last"});
    EXPECT_EQ(r.closed, 1);
    EXPECT_FALSE(r.connection->pendingRead) << "no read after the end";
}

TEST(LinkSessionFraming, ClosingTwiceOrThenCancelledReportsOnce) {
    Recorder r;
    r.session->close();
    r.session->close();
    r.connection->report(LinkConnection::State::cancelled);
    EXPECT_EQ(r.closed, 1);
    EXPECT_EQ(r.connection->cancels, 2);
    EXPECT_FALSE(r.connection->deliver("{\"type\":\"a\"}\n") && !r.messages.empty());
    EXPECT_TRUE(r.messages.empty());

    Recorder failed;
    failed.connection->report(LinkConnection::State::failed);
    failed.session->close();
    EXPECT_EQ(failed.closed, 1);
}

TEST(LinkSessionFraming, RefusedPayloadIsCountedAndDroppedNotBuffered) {
    Recorder r;
    r.session->keepsPayload = [] { return false; };
    r.feed({audioHeader(R"(,"byteCount":1048576)")});
    const std::string chunk(65'536, 'z');
    for (int i = 0; i < 15; ++i) {
        r.feed({chunk});
        EXPECT_EQ(r.session->bufferedBytes(), 0u);
    }
    EXPECT_EQ(r.dropped, 0);
    r.feed({chunk + "{\"type\":\"next\"}\n"});
    EXPECT_EQ(r.dropped, 1);
    EXPECT_TRUE(r.payloads.empty());
    EXPECT_EQ(r.messages, std::vector<std::string>{"next"});
    EXPECT_EQ(r.closed, 0);
}

TEST(LinkSessionFraming, UnencodableMessageIsNotSent) {
    Recorder r;
    auto audio = LinkMessage::make("audio");
    audio.duration = std::numeric_limits<double>::infinity();
    r.session->send(audio);
    r.session->sendAudio(audio, Bytes(10, 1));
    EXPECT_TRUE(r.connection->sent.empty());
    r.session->sendAudio(LinkMessage::make("audio"), Bytes{'x', 'y'});
    ASSERT_EQ(r.connection->sent.size(), 1u);
    EXPECT_EQ(r.connection->sent[0], "{\"type\":\"audio\",\"version\":1}\nxy");
}

TEST(LinkSessionFraming, ReleasedSessionIgnoresLateEvents) {
    auto connection = std::make_shared<linktest::FakeConnection>();
    int calls = 0;
    {
        auto session = LinkSession::make(connection);
        session->onClosed = [&] { ++calls; };
        session->onReady = [&] { ++calls; };
        session->start();
    }
    connection->becomeReady();
    connection->report(LinkConnection::State::cancelled);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace sembrel
