#pragma once
// A network of the test process's own (a user and a network namespace),
// for IPv6 peers: loopback has one IPv6 address, the namespace's loopback
// as many as a test wants. The namespace can only be entered by a process
// with one thread, so a test runs its case in a fresh process of its own
// binary (`runInOwnProcess`); where the system allows no namespace the case
// is told so and decides what to run.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/ipv6.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace linktest {

// The exit status of a case that found no namespace to enter.
constexpr int noOwnNetwork = 77;

// Moves this process into a network of its own (a user and a network
// namespace); false when the system refuses one.
inline bool enterOwnNetwork() { return ::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0; }

// In the process's own network: loopback up, with `addresses` (IPv6) on it.
inline bool loopbackUpWith(const std::vector<std::string>& addresses) {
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

// Makes every address of `prefix`/`length` (IPv6) an address of this host
// on loopback, as a local route does, so peers may take any of them without
// each being added. In the process's own network only.
inline bool routeLocally(const std::string& prefix, int length) {
    struct Request {
        nlmsghdr header;
        rtmsg route;
        char attributes[64];
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_NEWROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_CREATE | NLM_F_EXCL | NLM_F_ACK;
    request.route.rtm_family = AF_INET6;
    request.route.rtm_dst_len = static_cast<unsigned char>(length);
    request.route.rtm_table = RT_TABLE_LOCAL;
    request.route.rtm_protocol = RTPROT_BOOT;
    request.route.rtm_scope = RT_SCOPE_HOST;
    request.route.rtm_type = RTN_LOCAL;
    auto add = [&](unsigned short type, const void* data, std::size_t size) {
        auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) +
                                                    NLMSG_ALIGN(request.header.nlmsg_len));
        attribute->rta_type = type;
        attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
        std::memcpy(RTA_DATA(attribute), data, size);
        request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
    };
    in6_addr destination{};
    if (::inet_pton(AF_INET6, prefix.c_str(), &destination) != 1) return false;
    const int loopback = static_cast<int>(::if_nametoindex("lo"));
    add(RTA_DST, &destination, sizeof destination);
    add(RTA_OIF, &loopback, sizeof loopback);

    const int link = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (link < 0) return false;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    bool ok = ::sendto(link, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                       sizeof kernel) == static_cast<ssize_t>(request.header.nlmsg_len);
    char answer[512];
    const auto got = ok ? ::recv(link, answer, sizeof answer, 0) : -1;
    const auto* reply = reinterpret_cast<const nlmsghdr*>(answer);
    ok = got >= static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr))) && reply->nlmsg_type == NLMSG_ERROR &&
         reinterpret_cast<const nlmsgerr*>(NLMSG_DATA(reply))->error == 0;
    ::close(link);
    return ok;
}

// Runs the disabled test `filter` of this binary in a fresh process and
// passes on its outcome; the case exits with `noOwnNetwork` to be skipped.
inline void runInOwnProcess(const std::string& filter) {
    // A fresh process: one that forked from this one's threads could not
    // start threads of its own, nor enter a namespace.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The one case runs whole, whichever shard asked for it.
        ::unsetenv("GTEST_TOTAL_SHARDS");
        ::unsetenv("GTEST_SHARD_INDEX");
        const std::string argument = "--gtest_filter=" + filter;
        ::execl("/proc/self/exe", "sembrel_tests", "--gtest_also_run_disabled_tests", argument.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    if (WEXITSTATUS(status) == noOwnNetwork) GTEST_SKIP() << "no user and network namespace on this system";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the case failed in its own process (its output is above)";
}

}  // namespace linktest
