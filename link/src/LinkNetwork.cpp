#include "AsioConnection.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace sembrel {

struct LinkNetwork::Runner {
    explicit Runner(std::shared_ptr<Core> shared)
        : core(std::move(shared)), work(asio::make_work_guard(core->io)), thread([c = core] { c->io.run(); }) {}
    // Closes every socket and lets the thread finish what that aborts, so no
    // handler is left holding a socket that holds the context.
    ~Runner() {
        asio::post(core->io, [c = core] { c->closeAll(); });
        work.reset();
        thread.join();
    }
    std::shared_ptr<Core> core;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    std::thread thread;
};

namespace {

// Accepting cannot go on: the listening socket itself is gone or unusable.
bool listenerBroken(const asio::error_code& error) {
    return error == asio::error::bad_descriptor || error == asio::error::invalid_argument ||
           error == asio::error::not_socket || error == asio::error::operation_not_supported;
}

// Out of descriptors with none the owner could close yet: accepting is tried
// again after this long, unless a connection closes first.
constexpr std::chrono::milliseconds retryAfter{20};

bool outOfResources(const asio::error_code& error) {
    return error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
           error == asio::error::no_memory || (error.category() == asio::system_category() && error.value() == ENFILE);
}

class AsioListener final : public LinkListener,
                           public LinkNetwork::Core::Closable,
                           public std::enable_shared_from_this<AsioListener> {
public:
    AsioListener(std::shared_ptr<LinkNetwork::Core> core, LinkNetwork::ConnectionHandler onConnection,
                 std::function<void()> onFailed, std::function<bool()> onNoRoom)
        : core_(std::move(core)), acceptor_(core_->io), retry_(core_->io), onConnection_(std::move(onConnection)),
          onFailed_(std::move(onFailed)), onNoRoom_(std::move(onNoRoom)) {}

    bool open(const std::string& address, std::uint16_t port) {
        asio::error_code ec;
        asio::ip::tcp::endpoint endpoint;
        if (address.empty()) {
            endpoint = asio::ip::tcp::endpoint(asio::ip::tcp::v6(), port);
        } else {
            const auto parsed = asio::ip::make_address(address, ec);
            if (ec) return false;
            endpoint = asio::ip::tcp::endpoint(parsed, port);
        }
        if (!openOn(endpoint) && address.empty()) {
            // No IPv6 on this machine: every IPv4 interface instead.
            if (!openOn(asio::ip::tcp::endpoint(asio::ip::tcp::v4(), port))) return false;
        } else if (!acceptor_.is_open()) {
            return false;
        }
        port_ = acceptor_.local_endpoint(ec).port();
        return !ec;
    }

    // Network thread.
    void startAccepting() {
        if (!acceptor_.is_open()) return;  // closed while the main thread had the last ones
        acceptor_.async_wait(asio::socket_base::wait_read, [weak = weak_from_this()](const asio::error_code& error) {
            auto self = weak.lock();
            if (!self || error == asio::error::operation_aborted) return;
            if (error) {
                self->fail();
                return;
            }
            self->acceptWaiting();
        });
    }

    std::uint16_t port() const override { return port_; }

    void cancel() override {
        asio::post(core_->io, [self = shared_from_this()] { self->closeNow(); });
    }

    void resume() override {
        asio::post(core_->io, [self = shared_from_this()] {
            if (std::exchange(self->held_, false)) self->startAccepting();
        });
    }

    void closeNow() override {
        asio::error_code ignored;
        acceptor_.close(ignored);
        retry_.cancel();
    }

private:
    // Network thread: takes what waits in the kernel's queue, a batch at
    // most, and hands it to the main thread at once. The next are taken once
    // the main thread has these and has asked for their first reads, so a
    // flood of connections waits in the kernel's queue rather than in the
    // main thread's, ahead of what open connections have sent, and what a
    // connection sent on connecting is heard before the next batch comes.
    void acceptWaiting() {
        std::vector<std::shared_ptr<AsioConnection>> taken;
        asio::error_code error;
        while (taken.size() < LinkNetwork::acceptedAtOnce) {
            asio::ip::tcp::socket socket(core_->io);
            acceptor_.accept(socket, error);
            if (error) break;
            taken.push_back(std::make_shared<AsioConnection>(core_, std::move(socket)));
            core_->trackAccepted(taken.back());
        }
        if (taken.empty()) {
            if (listenerBroken(error)) {
                fail();
            } else if (outOfResources(error)) {
                askForRoom();
            } else {
                startAccepting();  // none waiting, or one gone before it was taken
            }
            return;
        }
        core_->mainExecutor([weak = weak_from_this(), onConnection = onConnection_, executor = core_->mainExecutor,
                             taken = std::move(taken)] {
            onConnection({taken.begin(), taken.end()});
            // After the turns their starts queued, so that the network thread
            // tries each one's first read before it takes the next batch.
            executor([weak] {
                if (auto listener = weak.lock()) {
                    asio::post(listener->core_->io, [listener] { listener->startAccepting(); });
                }
            });
        });
    }

    // Out of descriptors or memory: the owner closes connections to make
    // room, and their sockets close here before the next accept; or, with
    // none it can close yet, the next ones wait in the kernel's queue until
    // it resumes this or a short while has gone by (those it could not
    // judge yet may have said something or nothing by then). What has come
    // for every read under way is taken first, so the owner hears it before
    // it chooses whom to close.
    void askForRoom() {
        held_ = true;
        core_->drainAll();
        core_->mainExecutor([weak = weak_from_this(), onNoRoom = onNoRoom_] {
            auto listener = weak.lock();
            if (!listener) return;
            if (onNoRoom && onNoRoom()) {
                listener->resume();
            } else {
                listener->retryLater();
            }
        });
    }

    // Main thread.
    void retryLater() {
        asio::post(core_->io, [self = shared_from_this()] {
            if (!self->held_ || !self->acceptor_.is_open()) return;
            self->retry_.expires_after(retryAfter);
            self->retry_.async_wait([weak = self->weak_from_this()](const asio::error_code& error) {
                auto listener = weak.lock();
                if (error || !listener) return;
                if (std::exchange(listener->held_, false)) listener->startAccepting();
            });
        });
    }

    void fail() {
        core_->mainExecutor([onFailed = onFailed_] {
            if (onFailed) onFailed();
        });
    }

    bool openOn(const asio::ip::tcp::endpoint& endpoint) {
        asio::error_code ec;
        acceptor_.close(ec);
        acceptor_.open(endpoint.protocol(), ec);
        if (ec) return false;
        acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
        if (endpoint.address().is_v6()) acceptor_.set_option(asio::ip::v6_only(false), ec);
        acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
        if (!ec) acceptor_.non_blocking(true, ec);
        if (ec) acceptor_.close();
        return !ec;
    }

    std::shared_ptr<LinkNetwork::Core> core_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer retry_;  // network thread: the next try while held
    LinkNetwork::ConnectionHandler onConnection_;
    std::function<void()> onFailed_;
    std::function<bool()> onNoRoom_;
    bool held_ = false;  // network thread: waits for resume() to accept again
    std::uint16_t port_ = 0;
};

// The handle the owner keeps; closing the acceptor on destruction.
class ListenerHandle final : public LinkListener {
public:
    explicit ListenerHandle(std::shared_ptr<AsioListener> listener) : listener_(std::move(listener)) {}
    ~ListenerHandle() override { listener_->cancel(); }
    std::uint16_t port() const override { return listener_->port(); }
    void cancel() override { listener_->cancel(); }
    void resume() override { listener_->resume(); }

private:
    std::shared_ptr<AsioListener> listener_;
};

}  // namespace

LinkNetwork::LinkNetwork(Executor mainExecutor)
    : core_(std::make_shared<Core>(std::move(mainExecutor))), runner_(std::make_unique<Runner>(core_)) {}

LinkNetwork::~LinkNetwork() = default;

const Executor& LinkNetwork::executor() const { return core_->mainExecutor; }

std::shared_ptr<LinkConnection> LinkNetwork::connection(const std::string& host, std::uint16_t port) {
    asio::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    std::optional<asio::ip::tcp::endpoint> target;
    if (!ec) target = asio::ip::tcp::endpoint(address, port);
    auto made = std::make_shared<AsioConnection>(core_, target);
    core_->track(made);
    return made;
}

std::unique_ptr<LinkListener> LinkNetwork::listen(const std::string& address, std::uint16_t port,
                                                  ConnectionHandler onConnection, std::function<void()> onFailed,
                                                  std::function<bool()> onNoRoom) {
    auto listener = std::make_shared<AsioListener>(core_, std::move(onConnection), std::move(onFailed),
                                                   std::move(onNoRoom));
    // Opening on the calling thread is safe: nothing runs on the acceptor yet.
    if (!listener->open(address, port)) return nullptr;
    core_->track(listener);
    asio::post(core_->io, [listener] { listener->startAccepting(); });
    return std::make_unique<ListenerHandle>(listener);
}

}  // namespace sembrel
