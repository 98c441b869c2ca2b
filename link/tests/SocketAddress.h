#pragma once
// Numeric socket addresses for the tests' peers, IPv4 ("127.0.0.9") or IPv6
// ("fd00:1::10"): an IPv6 peer reaches the server on ::1, an IPv4 one on
// 127.0.0.1.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace linktest {

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    bool valid = false;

    int family() const { return storage.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }

    static bool isIPv6(const std::string& text) { return text.find(':') != std::string::npos; }

    static SocketAddress of(const std::string& text, std::uint16_t port = 0) {
        SocketAddress out;
        if (isIPv6(text)) {
            auto& six = reinterpret_cast<sockaddr_in6&>(out.storage);
            six.sin6_family = AF_INET6;
            six.sin6_port = htons(port);
            out.valid = ::inet_pton(AF_INET6, text.c_str(), &six.sin6_addr) == 1;
            out.length = sizeof six;
        } else {
            auto& four = reinterpret_cast<sockaddr_in&>(out.storage);
            four.sin_family = AF_INET;
            four.sin_port = htons(port);
            out.valid = ::inet_pton(AF_INET, text.c_str(), &four.sin_addr) == 1;
            out.length = sizeof four;
        }
        return out;
    }

    // Lets `fd` take this address though no interface carries it: a test's
    // network routes a whole IPv6 range to its loopback, so its peers may
    // come from any address of it.
    void mayBindUnassigned(int fd) const {
        const int on = 1;
        if (family() == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_FREEBIND, &on, sizeof on);
    }

    // The server's loopback address in the family of `local`.
    static SocketAddress serverFor(const std::string& local, std::uint16_t port) {
        return of(isIPv6(local) ? "::1" : "127.0.0.1", port);
    }
};

}  // namespace linktest
