#pragma once
// Small checks on URL texts: shape, authority and masking of credentials.

#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic::detail {

// An absolute URL: a scheme, ":" and only characters a URL may hold
// (unreserved, reserved, and "%" followed by two hex digits).
bool isWellFormedUrl(std::string_view text);

struct UrlAuthority {
    std::string host;              // without brackets for IPv6 literals
    std::optional<int> port;       // only when written explicitly
};

// Host and port of "scheme://[user[:password]@]host[:port][/...]"; nothing
// when the text is not of that shape or the port is not 0...65535.
std::optional<UrlAuthority> urlAuthority(std::string_view text);

// The text with any "user[:password]@" of its authority replaced by "***@".
std::string maskingCredentials(std::string_view text);

}  // namespace ombrisonic::detail
