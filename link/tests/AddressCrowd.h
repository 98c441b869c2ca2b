#pragma once
// Strangers that open connection after connection from the addresses a plan
// gives (a fresh one every time, or a set taken in turn), each held until
// the server closes it: `holders` connections at once, each reopened as soon
// as the server has closed it, no faster than `perSecond` in all when that
// is given. Bounded: it stops when destroyed, after 60 s, or after 200,000
// connections in all.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "StrangerCrowd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace linktest {

// The n-th address of 127.100.0.0 onwards, never one of 127.0.0.x (where
// the tests' phones are) and never ending in .0 or .255.
inline std::string freshAddress(std::size_t n) {
    const std::size_t c = n % 254 + 1;
    const std::size_t b = n / 254 % 254 + 1;
    const std::size_t a = 100 + n / (254 * 254);
    return "127." + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
}

class AddressCrowd {
public:
    using Manner = StrangerCrowd::Manner;

    struct Plan {
        std::function<std::string(std::size_t)> address;  // of the n-th connection, from 0
        Manner manner = Manner::sayingHello;
        std::size_t holders = 8;
        double perSecond = 0;  // 0: as fast as the server closes them
        // Runs before each connection opens, one at a time (a test moves its
        // server's clock here).
        std::function<void()> beforeEach;
    };

    AddressCrowd(std::uint16_t port, Plan plan) : plan_(std::move(plan)) {
        for (std::size_t i = 0; i < plan_.holders; ++i) {
            threads_.emplace_back([this, port](std::stop_token stop) { run(port, stop); });
        }
    }

    // Stops every stranger before waiting for any.
    ~AddressCrowd() {
        for (auto& thread : threads_) thread.request_stop();
    }

    std::size_t opened() const { return opened_.load(); }
    std::size_t closedByServer() const { return closed_.load(); }

    // Waits until the server has closed `count` of its connections; false
    // after 60 s (only a broken server takes that long).
    bool waitForClosed(std::size_t count) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (closed_.load() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    void run(std::uint16_t port, std::stop_token stop) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < end && opened_.load() < 200'000) {
            const std::string address = plan_.address(nextTurn(stop));
            if (stop.stop_requested()) return;
            const int fd = connectFrom(address, port, stop);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            ++opened_;
            if (plan_.manner == Manner::sayingHello) {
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

    // The number of the next connection, once its time has come.
    std::size_t nextTurn(const std::stop_token& stop) {
        std::size_t n = 0;
        auto due = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(turns_);
            n = next_++;
            if (plan_.perSecond > 0) {
                due = std::max(due, nextDue_);
                nextDue_ = due + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(1.0 / plan_.perSecond));
            }
        }
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < due) {
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                due - std::chrono::steady_clock::now(), std::chrono::milliseconds(20)));
        }
        if (plan_.beforeEach) {
            std::lock_guard lock(turns_);
            plan_.beforeEach();
        }
        return n;
    }

    // A socket connected from `local`, or -1; never blocks past a stop.
    static int connectFrom(const std::string& local, std::uint16_t port, const std::stop_token& stop) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, local.c_str(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            ::close(fd);
            return -1;
        }
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        for (;;) {
            pollfd writable{fd, POLLOUT, 0};
            const int ready = ::poll(&writable, 1, 50);
            if (stop.stop_requested()) break;
            if (ready <= 0) continue;
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0) return fd;
            break;
        }
        ::close(fd);
        return -1;
    }

    const Plan plan_;
    std::mutex turns_;
    std::size_t next_ = 0;                              // under turns_
    std::chrono::steady_clock::time_point nextDue_{};  // under turns_
    std::atomic<std::size_t> opened_{0};
    std::atomic<std::size_t> closed_{0};
    std::vector<std::jthread> threads_;  // last: joined before the rest goes
};

}  // namespace linktest
