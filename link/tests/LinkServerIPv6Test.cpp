// The dual-stack listener counts IPv6 peers by their /64 and IPv4 peers (as
// IPv4-mapped addresses) by their address, over real sockets. Loopback has
// one IPv6 address, so the case runs in a fresh process of this binary with
// a network of its own (a user and network namespace) whose loopback carries
// a few more; where the system allows no such namespace it is skipped.
#include "MainThread.h"
#include "TestSupport.h"
#include "sembrel/LinkServer.h"

#include "platform/concurrency/ManualSleeper.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/ipv6.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int noNamespace = 77;

// A network of this process's own with the loopback up and `addresses` on it.
bool ownNetworkWith(const std::vector<std::string>& addresses) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    const int control = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (control < 0) return false;
    ifreq up{};
    std::strncpy(up.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(control, SIOCGIFFLAGS, &up) == 0;
    up.ifr_flags = static_cast<short>(up.ifr_flags | IFF_UP | IFF_RUNNING);
    ok = ok && ::ioctl(control, SIOCSIFFLAGS, &up) == 0;
    for (const auto& address : addresses) {
        in6_ifreq request{};
        ok = ok && ::inet_pton(AF_INET6, address.c_str(), &request.ifr6_addr) == 1;
        request.ifr6_prefixlen = 64;
        request.ifr6_ifindex = static_cast<int>(::if_nametoindex("lo"));
        ok = ok && ::ioctl(control, SIOCSIFADDR, &request) == 0;
    }
    ::close(control);
    return ok;
}

// A connection from `local` (IPv6 text, or IPv4 dotted) to the listener's
// port on the same family's loopback; -1 when it cannot be made.
int connectFrom(const std::string& local, std::uint16_t port) {
    const bool v6 = local.find(':') != std::string::npos;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    bool ok = false;
    if (v6) {
        sockaddr_in6 from{}, to{};
        from.sin6_family = to.sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, local.c_str(), &from.sin6_addr);
        to.sin6_addr = in6addr_loopback;
        to.sin6_port = htons(port);
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
             ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    } else {
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        ::inet_pton(AF_INET, local.c_str(), &from.sin_addr);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        to.sin_port = htons(port);
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
             ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads the helloAck line the server sends on every connection it keeps.
bool greeted(int fd) {
    std::string seen;
    char chunk[512];
    while (seen.find('\n') == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 20'000) <= 0) return false;
        const auto n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        seen.append(chunk, static_cast<std::size_t>(n));
    }
    return seen.find("\"helloAck\"") != std::string::npos;
}

// True when the server has closed it, within a generous guard.
bool closedByServer(int fd) {
    char chunk[512];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 20'000) <= 0) return false;
        const auto n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n == 0) return true;
        if (n < 0) return false;
    }
}

TEST(LinkServerIPv6, PeersCountByTheirNetworkAndIPv4ByAddress) {
    // A fresh process: one that forked from this one's threads could not
    // start threads of its own, nor enter a namespace.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl("/proc/self/exe", "sembrel_tests", "--gtest_also_run_disabled_tests",
                "--gtest_filter=LinkServerIPv6.DISABLED_InANetworkOfItsOwn", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    if (WEXITSTATUS(status) == noNamespace) GTEST_SKIP() << "no user and network namespace on this system";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the case failed in its own process (its output is above)";
}

// Run only by the test above, in a process of its own.
TEST(LinkServerIPv6, DISABLED_InANetworkOfItsOwn) {
    const std::vector<std::string> sameNetwork{"fd00:79:1::a", "fd00:79:1::b", "fd00:79:1::c", "fd00:79:1:0:ffff::d"};
    const std::string otherNetwork = "fd00:79:2::a";
    std::vector<std::string> all = sameNetwork;
    all.push_back(otherNetwork);
    if (!ownNetworkWith(all)) {
        std::fflush(nullptr);
        ::_exit(noNamespace);
    }

    tvtest::ScratchDir dir;
    tvtest::MainThread main;
    auto server = main.call([&] {
        sembrel::LinkServerOptions options;
        options.executor = main.executor();
        options.keychain = sembrel::LinkKeychain::file(dir.path());
        options.clock = std::make_shared<platform::ManualSleeper>();
        options.listenAddress = "";  // every interface, both families
        options.hostName = "desk";
        options.advertise = nullptr;
        auto made = sembrel::LinkServer::make("mac", std::nullopt, options);
        made->start();
        return made;
    });
    const std::uint16_t port = main.call([&] { return server->port().value_or(0); });
    ASSERT_NE(port, 0);

    // Three from one /64 fill what it may hold; a fourth address of it makes
    // room among them; another /64 and an IPv4 peer are counted apart.
    std::vector<int> open;
    for (std::size_t i = 0; i < 3; ++i) open.push_back(connectFrom(sameNetwork[i], port));
    const int other = connectFrom(otherNetwork, port);
    const int mapped = connectFrom("127.0.0.9", port);
    for (const int fd : open) EXPECT_TRUE(greeted(fd));
    EXPECT_TRUE(greeted(other));
    EXPECT_TRUE(greeted(mapped));
    const int fourth = connectFrom(sameNetwork[3], port);
    EXPECT_TRUE(greeted(fourth));
    EXPECT_TRUE(closedByServer(open[0])) << "the oldest of its /64 makes room";
    // Three more IPv4 peers from that address through the same listener:
    // the mapped one made room for the last.
    std::vector<int> sameAddress;
    for (int i = 0; i < 3; ++i) sameAddress.push_back(connectFrom("127.0.0.9", port));
    for (const int fd : sameAddress) EXPECT_TRUE(greeted(fd));
    EXPECT_TRUE(closedByServer(mapped));
    // 3 of the first /64, the other /64, 3 from 127.0.0.9.
    EXPECT_EQ(main.call([&] { return server->connectedClients().get(); }), 7);

    for (const int fd : open) ::close(fd);
    for (const int fd : sameAddress) ::close(fd);
    for (const int fd : {other, mapped, fourth}) ::close(fd);
    main.call([&] {
        server->stop();
        server.reset();
        return 0;
    });
}

}  // namespace
