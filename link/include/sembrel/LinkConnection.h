#pragma once
// One TCP connection as a session sees it. Every call is made on the main
// thread and every handler runs on the main executor; the transport works on
// its own thread in between.

#include "sembrel/Bytes.h"

#include <cstddef>
#include <functional>
#include <string>

namespace sembrel {

class LinkConnection {
public:
    enum class State { ready, failed, cancelled };
    using StateHandler = std::function<void(State)>;
    // Content (may be empty), whether the peer ended the stream, whether the read failed.
    using ReceiveHandler = std::function<void(Bytes content, bool isComplete, bool failed)>;

    virtual ~LinkConnection() = default;

    // Connects when needed and reports ready or failed; cancelled after cancel().
    virtual void start(StateHandler handler) = 0;
    // One read of 1 to `maxLength` bytes.
    virtual void receive(std::size_t maxLength, ReceiveHandler handler) = 0;
    // Queues the bytes whole; failures are not reported.
    virtual void send(Bytes content) = 0;
    // Bytes the system refused (its send buffer full: the peer reads too
    // little) and those queued behind them; bytes the transport has not yet
    // tried to write do not count, however far behind it is.
    virtual std::size_t unsentBytes() const = 0;
    virtual void cancel() = 0;
    // Bytes read from the peer that have not reached the receive handler yet
    // (they wait in the main thread's queue): what it said is not known yet.
    virtual bool hasBytesOnTheirWay() const { return false; }
    // The peer's address without port ("127.0.0.1"); empty when unknown.
    virtual std::string remoteAddress() const = 0;
};

}  // namespace sembrel
