/*
 * Reduces address text to a key shared by IPv6 addresses with the same first 64 bits; plain IPv4
 * and unparsable text come back unchanged.
 */
#include "AddressGroup.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace sembrel {

std::string addressGroup(std::string_view address) {
    const auto percent = address.find('%');
    // inet_pton accepts no "%scope" suffix.
    const std::string host(address.substr(0, percent));
    const std::string_view scope = percent == std::string_view::npos ? std::string_view{} : address.substr(percent);

    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return std::string(address);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) != 1) return std::string(address);
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
        std::array<char, INET_ADDRSTRLEN> text{};
        ::inet_ntop(AF_INET, &v4, text.data(), text.size());
        return text.data();
    }
    // "fe80::1:2%eth0" becomes "fe80::/64%eth0"; the scope keeps equal link-local prefixes on
    // different interfaces apart.
    std::fill(std::begin(v6.s6_addr) + 8, std::end(v6.s6_addr), std::uint8_t{0});
    std::array<char, INET6_ADDRSTRLEN> text{};
    ::inet_ntop(AF_INET6, &v6, text.data(), text.size());
    return std::string(text.data()) + "/64" + std::string(scope);
}

}  // namespace sembrel
