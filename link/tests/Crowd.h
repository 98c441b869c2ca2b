#pragma once
// Strangers by the thousand for the crowd tests and link_bench: connections
// opened from the addresses a plan gives (IPv4 or IPv6), at up to a rate and
// up to so many open at once, each doing what the plan says (nothing, a
// hello and then nothing, a wrong proof, a wrong code, a hello one byte at a
// time, a hello and away once greeted, a hello once the server has greeted
// so many more after it) and then held until the server closes
// it, or for a while once the server has greeted it; or, never reading a
// reply, lines of hello or of wrong proofs as fast as TCP takes them. Two
// threads with epoll hold them all; it stops when destroyed.

#include "SocketAddress.h"

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace linktest {

enum class Conduct {
    silent,
    helloAndStall,
    wrongProof,
    wrongCode,
    oneByteAtATime,
    helloAndLeave,
    helloFlood,  // hello lines as fast as TCP takes them, never reading
    proofFlood,  // a hello, then wrong proofs as fast as TCP takes them, never reading a reply
    lateHello,   // a hello once the server has greeted Plan::lateBy more after it, then nothing
};

inline const char* nameOf(Conduct conduct) {
    switch (conduct) {
        case Conduct::silent: return "silent";
        case Conduct::helloAndStall: return "hello and stall";
        case Conduct::wrongProof: return "wrong proofs";
        case Conduct::wrongCode: return "wrong codes";
        case Conduct::oneByteAtATime: return "one byte at a time";
        case Conduct::helloAndLeave: return "hello and away";
        case Conduct::helloFlood: return "hello lines flooding, never reading";
        case Conduct::proofFlood: return "wrong proofs flooding, never reading";
        case Conduct::lateHello: return "hello late and stall";
    }
    return "?";
}

class Crowd {
public:
    using Clock = std::chrono::steady_clock;

    struct Plan {
        std::uint16_t port = 0;
        // Of the n-th connection, from 0; called from the crowd's threads.
        std::function<std::string(std::size_t)> address;
        std::function<Conduct(std::size_t)> conduct;
        double perSecond = 0;   // opened per second at most, in all; 0: as fast as it can
        std::size_t open = 64;  // open at once, at most
        // Opened and not yet greeted by the server (waiting in its queue), at
        // most; 0: no bound, as a flood comes.
        std::size_t ahead = 0;
        // How long one stays once greeted; zero: until the server closes it.
        std::chrono::microseconds hold{0};
        std::chrono::milliseconds trickle{20};  // between the bytes of a hello sent one at a time
        // Of the n-th connection that says hello late: how many more the
        // server greets before it does (a test's server clock moves with them).
        std::function<std::size_t(std::size_t)> lateBy;
        // Run as the server greets each one, on a crowd thread (a test moves
        // its server's clock here).
        std::function<void()> onGreeted;
    };

    explicit Crowd(Plan plan, std::size_t threads = 2) : plan_(std::move(plan)) {
        threads = std::max<std::size_t>(1, std::min(threads, plan_.open));
        for (std::size_t i = 0; i < threads; ++i) {
            const std::size_t slots = plan_.open / threads + (i < plan_.open % threads ? 1 : 0);
            workers_.emplace_back([this, slots](std::stop_token stop) { run(slots, stop); });
        }
    }
    ~Crowd() {
        for (auto& worker : workers_) worker.request_stop();
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    std::size_t opened() const { return opened_.load(); }
    std::size_t greeted() const { return greeted_.load(); }
    std::size_t closedByServer() const { return closed_.load(); }
    std::size_t failedToConnect() const { return failed_.load(); }

    // Wait until the server has greeted, or closed, `count` of them; false after `guard`.
    bool waitForGreeted(std::size_t count, std::chrono::seconds guard = std::chrono::seconds(60)) const {
        return waitFor(greeted_, count, guard);
    }
    bool waitForClosed(std::size_t count, std::chrono::seconds guard = std::chrono::seconds(60)) const {
        return waitFor(closed_, count, guard);
    }

private:
    enum class Step { idle, waiting, connecting, greeting, trickling, late, holding, flooding };
    struct Slot {
        std::uint32_t index = 0;  // in its thread's slots
        Step step = Step::idle;
        int fd = -1;
        Conduct conduct = Conduct::silent;
        std::size_t sent = 0;  // bytes of a hello sent one at a time, or of a flood's block
        std::size_t helloAfter = 0;  // greetings before a late hello: how many more, then how many in all
        Clock::time_point wakeAt = Clock::time_point::max();
    };

    static bool waitFor(const std::atomic<std::size_t>& counter, std::size_t count, std::chrono::seconds guard) {
        const auto end = Clock::now() + guard;
        while (counter.load() < count) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static constexpr std::string_view hello = "{\"deviceName\":\"Stranger\",\"type\":\"hello\",\"version\":1}\n";
    // A well-formed proof that no key gives.
    static constexpr std::string_view wrongAuth =
        "{\"proof\":\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\",\"type\":\"auth\",\"version\":1}\n";
    static constexpr std::string_view wrongPair =
        "{\"deviceName\":\"Stranger\",\"proof\":\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\",\"type\":\"pair\","
        "\"version\":1}\n";

    void run(std::size_t count, const std::stop_token& stop) {
        const int poll = ::epoll_create1(EPOLL_CLOEXEC);
        std::vector<Slot> slots(count);
        for (std::size_t i = 0; i < count; ++i) slots[i].index = static_cast<std::uint32_t>(i);
        std::vector<epoll_event> events(256);
        while (!stop.stop_requested()) {
            const auto now = Clock::now();
            auto next = now + std::chrono::milliseconds(20);
            for (auto& slot : slots) {
                service(poll, slot, now);
                next = std::min(next, slot.wakeAt);
            }
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
            const int ready = ::epoll_wait(poll, events.data(), static_cast<int>(events.size()),
                                           static_cast<int>(std::clamp<long long>(wait, 0, 20)));
            for (int e = 0; e < ready; ++e) handle(poll, slots[events[e].data.u32], events[e].events);
        }
        for (auto& slot : slots) drop(slot);
        ::close(poll);
    }

    // What a slot does when its time has come.
    void service(int poll, Slot& slot, Clock::time_point now) {
        switch (slot.step) {
            case Step::idle:
                slot.wakeAt = ticket(now);
                slot.step = Step::waiting;
                [[fallthrough]];
            case Step::waiting:
                if (now < slot.wakeAt) break;
                if (plan_.ahead > 0 && waiting_.load() >= plan_.ahead) {
                    slot.wakeAt = now + std::chrono::milliseconds(1);
                    break;
                }
                connect(poll, slot, now);
                break;
            case Step::connecting:
            case Step::greeting:
                // A listener whose queue is full drops the handshake: give up on it.
                if (now >= slot.wakeAt) {
                    ++failed_;
                    drop(slot);
                }
                break;
            case Step::trickling:
                if (now >= slot.wakeAt) trickle(slot, now);
                break;
            case Step::late:
                if (greeted_.load() < slot.helloAfter) {
                    slot.wakeAt = now + std::chrono::milliseconds(1);
                    break;
                }
                say(slot, hello);
                hold(slot, now);
                break;
            case Step::holding:
            case Step::flooding:
                if (now >= slot.wakeAt) drop(slot);
                break;
        }
    }

    static bool floods(Conduct conduct) { return conduct == Conduct::helloFlood || conduct == Conduct::proofFlood; }

    // When the next connection may open, keeping to the plan's rate.
    Clock::time_point ticket(Clock::time_point now) {
        if (plan_.perSecond <= 0) return now;
        std::lock_guard lock(tickets_);
        const auto due = std::max(now, nextDue_);
        nextDue_ = due + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / plan_.perSecond));
        return due;
    }

    void connect(int poll, Slot& slot, Clock::time_point now) {
        const std::size_t n = next_++;
        const std::string from = plan_.address(n);
        const SocketAddress local = SocketAddress::of(from);
        const SocketAddress remote = SocketAddress::serverFor(from, plan_.port);
        slot.conduct = plan_.conduct(n);
        slot.sent = 0;
        slot.helloAfter = slot.conduct == Conduct::lateHello && plan_.lateBy ? plan_.lateBy(n) : 0;
        slot.fd = ::socket(local.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int on = 1;
        // The port is picked with the server's address at connect time, so one
        // address can open connection after connection.
        ::setsockopt(slot.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
        const linger reset{1, 0};  // closed with a reset: nothing waits in TIME_WAIT
        ::setsockopt(slot.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        local.mayBindUnassigned(slot.fd);
        if (floods(slot.conduct)) {
            // Replies it never reads soon fill what the system holds for it.
            const int small = 4096;
            ::setsockopt(slot.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            ::setsockopt(slot.fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        }
        if (slot.fd < 0 || ::bind(slot.fd, local.get(), local.length) != 0 ||
            (::connect(slot.fd, remote.get(), remote.length) != 0 && errno != EINPROGRESS)) {
            ++failed_;
            drop(slot);
            slot.step = Step::waiting;
            slot.wakeAt = now + std::chrono::milliseconds(1);
            return;
        }
        ++waiting_;
        epoll_event interest{};
        interest.events = EPOLLOUT | EPOLLIN;
        interest.data.u32 = slot.index;
        ::epoll_ctl(poll, EPOLL_CTL_ADD, slot.fd, &interest);
        slot.step = Step::connecting;
        slot.wakeAt = now + std::chrono::seconds(10);
    }

    void handle(int poll, Slot& slot, std::uint32_t what) {
        if (slot.fd < 0) return;
        if (slot.step == Step::connecting) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(slot.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) {
                ++failed_;
                drop(slot);
                return;
            }
            ++opened_;
            if (floods(slot.conduct)) {
                startFlood(poll, slot);
                return;
            }
            epoll_event interest{};
            interest.events = EPOLLIN;
            interest.data.u32 = slot.index;
            ::epoll_ctl(poll, EPOLL_CTL_MOD, slot.fd, &interest);
            // What a phone says at once, this one says at once.
            if (slot.conduct == Conduct::helloAndStall || slot.conduct == Conduct::helloAndLeave) say(slot, hello);
            if (slot.conduct == Conduct::wrongProof) say(slot, std::string(hello) + std::string(wrongAuth));
            if (slot.conduct == Conduct::wrongCode) say(slot, std::string(hello) + std::string(wrongPair));
            slot.step = Step::greeting;
            if ((what & EPOLLIN) == 0) return;
        }
        if (slot.step == Step::flooding) {
            if ((what & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) {
                ++closed_;
                drop(slot);
            } else {
                flood(slot);
            }
            return;
        }
        // Reads and drops what the server says, until it closes.
        char sink[1024];
        for (;;) {
            const auto n = ::recv(slot.fd, sink, sizeof sink, 0);
            if (n > 0) {
                if (slot.step == Step::greeting) greet(slot);
                if (slot.fd < 0) return;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n < 0 && errno == EINTR) continue;
            ++closed_;
            drop(slot);
            return;
        }
    }

    void greet(Slot& slot) {
        --waiting_;
        ++greeted_;
        slot.step = Step::holding;
        if (plan_.onGreeted) plan_.onGreeted();
        const auto now = Clock::now();
        if (slot.conduct == Conduct::helloAndLeave) {
            drop(slot);
        } else if (slot.conduct == Conduct::oneByteAtATime) {
            slot.step = Step::trickling;
            trickle(slot, now);
        } else if (slot.conduct == Conduct::lateHello) {
            slot.step = Step::late;
            slot.helloAfter += greeted_.load();
            slot.wakeAt = now;
        } else {
            hold(slot, now);
        }
    }

    // Counted as greeted once connected: it never reads the greeting.
    void startFlood(int poll, Slot& slot) {
        epoll_event interest{};
        interest.events = EPOLLOUT | EPOLLRDHUP;
        interest.data.u32 = slot.index;
        ::epoll_ctl(poll, EPOLL_CTL_MOD, slot.fd, &interest);
        --waiting_;
        ++greeted_;
        if (plan_.onGreeted) plan_.onGreeted();
        hold(slot, Clock::now());
        slot.step = Step::flooding;
        slot.sent = 0;
        if (slot.conduct == Conduct::proofFlood) say(slot, hello);
        flood(slot);
    }

    // As much of its block of lines, again and again, as the socket takes now.
    void flood(Slot& slot) {
        static const std::string hellos = repeated(hello, 64);
        static const std::string proofs = repeated(wrongAuth, 48);
        const std::string& block = slot.conduct == Conduct::helloFlood ? hellos : proofs;
        for (int rounds = 0; rounds < 16; ++rounds) {
            const auto n = ::send(slot.fd, block.data() + slot.sent, block.size() - slot.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0) return;  // full (TCP holds it back), or gone: the poll says which
            slot.sent = (slot.sent + static_cast<std::size_t>(n)) % block.size();
        }
    }

    static std::string repeated(std::string_view line, int times) {
        std::string block;
        for (int i = 0; i < times; ++i) block += line;
        return block;
    }

    void trickle(Slot& slot, Clock::time_point now) {
        say(slot, hello.substr(slot.sent, 1));
        if (++slot.sent < hello.size()) {
            slot.wakeAt = now + plan_.trickle;
            return;
        }
        hold(slot, now);
    }

    void hold(Slot& slot, Clock::time_point now) {
        slot.step = Step::holding;
        slot.wakeAt = plan_.hold.count() > 0 ? now + plan_.hold : Clock::time_point::max();
    }

    static void say(const Slot& slot, std::string_view bytes) {
        if (slot.fd >= 0) ::send(slot.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    void drop(Slot& slot) {
        if (slot.step == Step::connecting || slot.step == Step::greeting) --waiting_;
        if (slot.fd >= 0) ::close(slot.fd);  // leaves the epoll set with it
        slot.fd = -1;
        slot.step = Step::idle;
        slot.wakeAt = Clock::time_point::max();
    }

    const Plan plan_;
    std::mutex tickets_;
    Clock::time_point nextDue_{};  // under tickets_
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> waiting_{0};  // opened and not yet greeted
    std::atomic<std::size_t> opened_{0};
    std::atomic<std::size_t> greeted_{0};
    std::atomic<std::size_t> closed_{0};
    std::atomic<std::size_t> failed_{0};
    std::vector<std::jthread> workers_;  // last: joined before the rest goes
};

}  // namespace linktest
