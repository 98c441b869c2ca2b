#pragma once
// LinkConnection over an Asio TCP socket. The socket is touched only on the
// network thread; handlers hop to the main executor.

#include "NetworkCore.h"

#include <atomic>
#include <deque>
#include <optional>

namespace sembrel {

class AsioConnection final : public LinkConnection,
                             public LinkNetwork::Core::Closable,
                             public std::enable_shared_from_this<AsioConnection> {
public:
    // An accepted, already connected socket.
    AsioConnection(std::shared_ptr<LinkNetwork::Core> core, asio::ip::tcp::socket socket);
    // An outgoing connection, made when started.
    AsioConnection(std::shared_ptr<LinkNetwork::Core> core, std::optional<asio::ip::tcp::endpoint> target);

    void start(StateHandler handler) override;
    void receive(std::size_t maxLength, ReceiveHandler handler) override;
    void send(Bytes content) override;
    std::size_t unsentBytes() const override { return unsent_.load(std::memory_order_relaxed); }
    void cancel() override;
    std::string remoteAddress() const override { return remoteAddress_; }
    bool hasBytesOnTheirWay() const override { return onTheirWay_.load(std::memory_order_acquire) > 0; }
    void closeNow() override;
    // Network thread: a read waiting for bytes takes those already here now.
    void drain();

private:
    void report(State state);  // network thread
    void watchForReset();      // network thread
    // Network thread, all four: a read now, else once bytes come.
    void readWhenReady(std::size_t maxLength, ReceiveHandler handler);
    void tryRead();
    void waitToRead();
    // False when nothing is there yet; else the handler is used up.
    bool readNow(std::size_t maxLength, ReceiveHandler& handler);
    void deliver(ReceiveHandler& handler, Bytes content, const asio::error_code& error);
    // Network thread: writes what the kernel takes now, waits for room for
    // the rest, and counts as unsent only what it refused.
    void flush();
    void dropWrites();  // network thread

    std::shared_ptr<LinkNetwork::Core> core_;
    asio::ip::tcp::socket socket_;
    std::optional<asio::ip::tcp::endpoint> target_;
    const bool accepted_ = false;  // from a listener, connected when made
    std::string remoteAddress_;
    // Network thread only, from here on.
    StateHandler stateHandler_;
    bool finished_ = false;  // failed or cancelled has been reported
    std::deque<Bytes> writes_;
    std::size_t written_ = 0;   // of the front of writes_
    std::size_t queued_ = 0;    // in writes_, less written_
    bool waitingToWrite_ = false;
    // The read asked for and not yet answered, and whether a wait for its
    // bytes is under way.
    struct PendingRead {
        std::size_t maxLength;
        ReceiveHandler handler;
    };
    std::optional<PendingRead> reading_;
    bool waitingToRead_ = false;
    // Reads that brought bytes, posted to the main thread and not yet handled there.
    std::atomic<int> onTheirWay_{0};
    // What the kernel refused and what queued behind it, as of the network
    // thread's last try; read on the main thread. Bytes still on their way to
    // the network thread never count, so its lag never looks like a peer
    // that does not read.
    std::atomic<std::size_t> unsent_{0};
};

}  // namespace sembrel
