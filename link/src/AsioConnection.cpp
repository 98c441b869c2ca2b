#include "AsioConnection.h"

#include <algorithm>

namespace sembrel {
namespace {

constexpr int acceptedSendBufferBytes = 16 * 1024;

}  // namespace

void LinkNetwork::Core::trackAccepted(const std::shared_ptr<AsioConnection>& connection) {
    std::lock_guard lock(mutex);
    add(open, sweepAt, std::shared_ptr<Closable>(connection));
    add(accepted, acceptedSweepAt, connection);
}

void LinkNetwork::Core::drainAll() {
    // Called as AsioConnection, not as Closable: the sanitizer's check of a
    // call through a base it has not seen yet opens a pipe, and there are no
    // descriptors left when this runs.
    std::vector<std::shared_ptr<AsioConnection>> live;
    {
        std::lock_guard lock(mutex);
        live.reserve(accepted.size());
        for (const auto& weak : accepted) {
            if (auto connection = weak.lock()) live.push_back(std::move(connection));
        }
    }
    for (const auto& connection : live) connection->drain();
}

AsioConnection::AsioConnection(std::shared_ptr<LinkNetwork::Core> core, asio::ip::tcp::socket socket)
    : core_(std::move(core)), socket_(std::move(socket)), accepted_(true) {
    asio::error_code ec;
    const auto endpoint = socket_.remote_endpoint(ec);
    if (!ec) {
        auto address = endpoint.address();
        if (address.is_v6() && address.to_v6().is_v4_mapped()) {
            address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
        }
        remoteAddress_ = address.to_string();
    }
    socket_.set_option(asio::ip::tcp::no_delay(true), ec);
    // The server's replies are short lines, so the kernel's usual starting
    // buffer, kept from growing to megabytes, is plenty; a peer that reads
    // nothing then fills it in a few hundred replies and is refused soon.
    socket_.set_option(asio::socket_base::send_buffer_size(acceptedSendBufferBytes), ec);
    socket_.non_blocking(true, ec);
}

AsioConnection::AsioConnection(std::shared_ptr<LinkNetwork::Core> core, std::optional<asio::ip::tcp::endpoint> target)
    : core_(std::move(core)), socket_(core_->io), target_(std::move(target)) {
    if (target_) remoteAddress_ = target_->address().to_string();
}

void AsioConnection::report(State state) {
    if (finished_) return;
    if (state != State::ready) finished_ = true;
    if (stateHandler_) core_->mainExecutor([handler = stateHandler_, state] { handler(state); });
}

void AsioConnection::start(StateHandler handler) {
    // An accepted socket is connected already: ready without a trip to the
    // network thread (a cancel after this still reaches the handler there).
    if (accepted_) core_->mainExecutor([handler] { handler(State::ready); });
    asio::post(core_->io, [self = shared_from_this(), handler = std::move(handler)]() mutable {
        self->stateHandler_ = std::move(handler);
        if (self->finished_) return;
        if (self->accepted_) {
            self->watchForReset();
            return;
        }
        if (!self->target_) {
            self->report(State::failed);
            return;
        }
        self->socket_.async_connect(*self->target_, [self](const asio::error_code& error) {
            if (error) {
                self->report(State::failed);
                return;
            }
            asio::error_code ignored;
            self->socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
            self->socket_.non_blocking(true, ignored);
            self->report(State::ready);
            self->watchForReset();
        });
    });
}

void AsioConnection::watchForReset() {
    // A peer that resets is gone even while nothing is read from it (a peer
    // held back), so its place is freed at once.
    socket_.async_wait(asio::socket_base::wait_error, [self = shared_from_this()](const asio::error_code& error) {
        if (error || self->finished_) return;
        self->report(State::failed);
        self->closeNow();
    });
}

void AsioConnection::receive(std::size_t maxLength, ReceiveHandler handler) {
    asio::post(core_->io, [self = shared_from_this(), maxLength, handler = std::move(handler)]() mutable {
        self->readWhenReady(std::max<std::size_t>(maxLength, 1), std::move(handler));
    });
}

void AsioConnection::readWhenReady(std::size_t maxLength, ReceiveHandler handler) {
    // Bytes already here are taken at once, so what a peer sent on
    // connecting reaches the main thread ahead of the next accepted batch.
    reading_ = PendingRead{maxLength, std::move(handler)};
    tryRead();
}

void AsioConnection::tryRead() {
    if (!reading_) return;
    if (readNow(reading_->maxLength, reading_->handler)) {
        reading_.reset();
        return;
    }
    waitToRead();
}

void AsioConnection::drain() {
    if (reading_ && readNow(reading_->maxLength, reading_->handler)) reading_.reset();
}

void AsioConnection::waitToRead() {
    // Waits for bytes before taking a buffer for them, sized to what came:
    // thousands of idle connections hold no read buffers. One wait at a
    // time; a read drained meanwhile leaves it to find nothing to answer.
    if (waitingToRead_) return;
    waitingToRead_ = true;
    socket_.async_wait(asio::socket_base::wait_read, [self = shared_from_this()](asio::error_code error) {
        self->waitingToRead_ = false;
        if (!self->reading_) return;
        if (error) {
            auto read = std::move(*self->reading_);
            self->reading_.reset();
            self->deliver(read.handler, {}, error);
            return;
        }
        self->tryRead();
    });
}

bool AsioConnection::readNow(std::size_t maxLength, ReceiveHandler& handler) {
    // One read buffer for every connection, on this one thread.
    static thread_local Bytes scratch;
    if (scratch.size() < maxLength) scratch.resize(maxLength);
    asio::error_code error;
    const std::size_t length = socket_.read_some(asio::buffer(scratch.data(), maxLength), error);
    if (error == asio::error::would_block || error == asio::error::try_again) return false;
    deliver(handler, Bytes(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(length)), error);
    return true;
}

void AsioConnection::deliver(ReceiveHandler& handler, Bytes content, const asio::error_code& error) {
    const bool complete = error == asio::error::eof;
    const bool failed = error && !complete;
    // Counted until handled, so that nobody judges the peer by what it said
    // before these bytes are heard.
    onTheirWay_.fetch_add(1, std::memory_order_acq_rel);
    core_->mainExecutor([self = shared_from_this(), handler = std::move(handler), content = std::move(content), complete,
                         failed]() mutable {
        handler(std::move(content), complete, failed);
        self->onTheirWay_.fetch_sub(1, std::memory_order_acq_rel);
    });
}

void AsioConnection::send(Bytes content) {
    if (content.empty()) return;
    asio::post(core_->io, [self = shared_from_this(), content = std::move(content)]() mutable {
        if (self->finished_) return;
        self->queued_ += content.size();
        self->writes_.push_back(std::move(content));
        if (self->waitingToWrite_) {
            self->unsent_.store(self->queued_, std::memory_order_relaxed);
        } else {
            self->flush();
        }
    });
}

void AsioConnection::flush() {
    while (!writes_.empty()) {
        const Bytes& front = writes_.front();
        asio::error_code error;
        const std::size_t length = socket_.write_some(asio::buffer(front.data() + written_, front.size() - written_), error);
        if (error == asio::error::would_block || error == asio::error::try_again) {
            waitingToWrite_ = true;
            socket_.async_wait(asio::socket_base::wait_write, [self = shared_from_this()](const asio::error_code& waited) {
                self->waitingToWrite_ = false;
                if (waited || self->finished_) return;  // a failure shows through the read side
                self->flush();
            });
            break;
        }
        if (error) {
            dropWrites();
            break;  // the failure shows through the read side
        }
        queued_ -= length;
        written_ += length;
        if (written_ == front.size()) {
            writes_.pop_front();
            written_ = 0;
        }
    }
    unsent_.store(waitingToWrite_ ? queued_ : 0, std::memory_order_relaxed);
}

void AsioConnection::dropWrites() {
    writes_.clear();
    written_ = 0;
    queued_ = 0;
}

void AsioConnection::closeNow() {
    asio::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    dropWrites();
    report(State::cancelled);
}

void AsioConnection::cancel() {
    asio::post(core_->io, [self = shared_from_this()] { self->closeNow(); });
}

}  // namespace sembrel
