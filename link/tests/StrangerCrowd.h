#pragma once
// Strangers that reconnect as fast as they can: one thread per local
// address, each holding one connection at a time (saying hello, or nothing)
// and connecting again the moment the server has closed it. Bounded: it
// stops when destroyed, after 60 s, or after 200,000 connections in all.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace linktest {

class StrangerCrowd {
public:
    enum class Manner { silent, sayingHello };

    // Addresses 127.0.0.<first> onwards, `count` of them.
    StrangerCrowd(std::uint16_t port, int first, int count, Manner manner) {
        for (int i = 0; i < count; ++i) {
            const std::string address = "127.0.0." + std::to_string(first + i);
            threads_.emplace_back([this, port, address, manner](std::stop_token stop) {
                run(port, address, manner, stop);
            });
        }
    }

    // Connections the server has closed so far.
    std::size_t closedByServer() const { return closed_.load(); }

    // Waits until every stranger has connected and the server has closed
    // `count` connections; false after 30 s.
    bool waitForClosed(std::size_t count) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (closed_.load() < count || present_.load() < threads_.size()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    void run(std::uint16_t port, const std::string& address, Manner manner, std::stop_token stop) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::size_t openedHere = 0;
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < end && opened_.load() < 200'000) {
            const int fd = connectFrom(address, port);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (openedHere++ == 0) ++present_;
            ++opened_;
            if (manner == Manner::sayingHello) {
                static constexpr char hello[] = "{\"type\":\"hello\",\"version\":1}\n";
                ::send(fd, hello, sizeof hello - 1, MSG_NOSIGNAL);
            }
            // Reads (and drops) until the server closes it.
            while (!stop.stop_requested()) {
                pollfd ready{fd, POLLIN, 0};
                if (::poll(&ready, 1, 50) <= 0) continue;
                char sink[512];
                const auto n = ::recv(fd, sink, sizeof sink, 0);
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                    ++closed_;
                    break;
                }
            }
            ::close(fd);
        }
    }

    static int connectFrom(const std::string& local, std::uint16_t port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, local.c_str(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    std::atomic<std::size_t> opened_{0};
    std::atomic<std::size_t> closed_{0};
    std::atomic<std::size_t> present_{0};  // strangers that have connected
    std::vector<std::jthread> threads_;  // last: joined before the counters go
};

}  // namespace linktest
