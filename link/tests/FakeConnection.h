#pragma once
// A connection whose reads the test hands in one by one, so that framing can
// be checked read by read. Runs everything on the calling thread.

#include "sembrel/LinkConnection.h"

#include <string>
#include <vector>

namespace linktest {

class FakeConnection final : public sembrel::LinkConnection {
public:
    void start(StateHandler handler) override { stateHandler = std::move(handler); }
    void receive(std::size_t maxLength, ReceiveHandler handler) override {
        lastMaxLength = maxLength;
        pendingRead = std::move(handler);
    }
    void send(sembrel::Bytes content) override {
        sent.emplace_back(content.begin(), content.end());
        if (peerReadsNothing) unsent += content.size();
    }
    std::size_t unsentBytes() const override { return unsent; }
    void cancel() override { ++cancels; }
    std::string remoteAddress() const override { return "127.0.0.1"; }
    bool hasBytesOnTheirWay() const override { return bytesOnTheirWay; }

    void becomeReady() { stateHandler(State::ready); }
    void report(State state) { stateHandler(state); }
    // Delivers one read; false when the session asked for none.
    bool deliver(const std::string& bytes, bool isComplete = false, bool failed = false) {
        if (!pendingRead) return false;
        auto handler = std::move(pendingRead);
        pendingRead = nullptr;
        handler(sembrel::Bytes(bytes.begin(), bytes.end()), isComplete, failed);
        return true;
    }

    StateHandler stateHandler;
    ReceiveHandler pendingRead;
    std::size_t lastMaxLength = 0;
    std::vector<std::string> sent;
    bool peerReadsNothing = false;  // then what is sent stays unsent
    std::size_t unsent = 0;
    int cancels = 0;
    bool bytesOnTheirWay = false;  // read, and not yet handed to the session
};

}  // namespace linktest
