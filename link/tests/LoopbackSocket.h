#pragma once
// Blocking TCP over loopback for the test phone and the test Mac: plain
// sockets, so the tests do not compile the link's own network library.

#include "SocketAddress.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

namespace linktest {

class LoopbackSocket {
public:
    LoopbackSocket() = default;
    explicit LoopbackSocket(int fd) : fd_(fd) {}
    LoopbackSocket(LoopbackSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)), pending_(std::move(other.pending_)) {}
    LoopbackSocket& operator=(LoopbackSocket&& other) noexcept {
        std::swap(fd_, other.fd_);
        std::swap(pending_, other.pending_);
        return *this;
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;
    ~LoopbackSocket() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Connects from `localAddress` (any 127.x address, or an IPv6 address of
    // this host) to the server's port on loopback of that family.
    static LoopbackSocket connectTo(std::uint16_t port, const std::string& localAddress = "127.0.0.1") {
        const SocketAddress local = SocketAddress::of(localAddress);
        const SocketAddress remote = SocketAddress::serverFor(localAddress, port);
        EXPECT_TRUE(local.valid) << localAddress;
        LoopbackSocket socket(::socket(local.family(), SOCK_STREAM | SOCK_CLOEXEC, 0));
        local.mayBindUnassigned(socket.fd_);
        const bool ok = socket.fd_ >= 0 && ::bind(socket.fd_, local.get(), local.length) == 0 &&
                        ::connect(socket.fd_, remote.get(), remote.length) == 0;
        EXPECT_TRUE(ok) << "connect to port " << port << " from " << localAddress << ": errno " << errno;
        // A broken peer makes a read fail instead of hanging the test.
        timeval guard{20, 0};
        ::setsockopt(socket.fd_, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        return socket;
    }

    // A listening socket on 127.0.0.1 at a free port.
    static LoopbackSocket listenOnFreePort() {
        LoopbackSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const SocketAddress local = SocketAddress::of("127.0.0.1");
        const bool ok = socket.fd_ >= 0 && ::bind(socket.fd_, local.get(), local.length) == 0 &&
                        ::listen(socket.fd_, 4) == 0;
        EXPECT_TRUE(ok) << "listen: errno " << errno;
        return socket;
    }

    std::uint16_t port() const {
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length);
        return ntohs(bound.sin_port);
    }

    LoopbackSocket accept() const { return LoopbackSocket(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)); }

    // False when the peer has closed the connection.
    bool trySendAll(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const auto sent = ::send(fd_, bytes, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    void sendAll(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const auto sent = ::send(fd_, bytes, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            ASSERT_GT(sent, 0) << "send: errno " << errno;
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
        }
    }

    // The next line without its newline; false when the connection ended first.
    bool readLine(std::string& line) {
        for (;;) {
            if (const auto end = pending_.find('\n'); end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return true;
            }
            char chunk[4096];
            const auto n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            pending_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // True when the peer has closed and nothing it sent is left unread;
    // waits at most `guard` for that.
    bool endsWithin(int guardMilliseconds) {
        if (!pending_.empty()) return false;
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, guardMilliseconds) <= 0) return false;
        char next = 0;
        return ::recv(fd_, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }

    // True when bytes from the peer wait to be read now.
    bool hasUnread() {
        char next = 0;
        return !pending_.empty() || ::recv(fd_, &next, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }

    // Reads and drops everything until the peer closes.
    void drainUntilClosed() {
        char sink[256];
        for (;;) {
            const auto n = ::recv(fd_, sink, sizeof sink, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
        }
    }

private:
    int fd_ = -1;
    std::string pending_;
};

}  // namespace linktest
