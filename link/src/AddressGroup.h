#pragma once
// The unit the server counts connections by: an IPv4 address as it is, an
// IPv6 address by its /64 network (a host picks any address in its /64 at
// will, so counting single ones would count nothing). IPv4-mapped IPv6
// addresses count as their IPv4 address.

#include <string>
#include <string_view>

namespace sembrel {

// "192.0.2.7" stays; "2001:db8:1:2:a::1" gives "2001:db8:1:2::/64";
// "::ffff:192.0.2.7" gives "192.0.2.7"; a scope ("fe80::1%eth0") is kept,
// since each link is its own network. Text that is no address stays as it is.
std::string addressGroup(std::string_view address);

}  // namespace sembrel
