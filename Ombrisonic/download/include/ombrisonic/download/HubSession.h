#pragma once
// The hub client's HTTP session: a proxy configuration shared by the requests
// made through it. Safe for concurrent use; each request runs on the caller's
// thread and ends early when its stop token is triggered.

#include "ombrisonic/download/HttpMessage.h"
#include "ombrisonic/foundation/ModelRegistry.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace ombrisonic {

struct SessionConfiguration {
    static constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{64} << 20;

    // Proxies per URL scheme; none means a direct connection.
    std::optional<ModelRegistry::ProxyConfiguration> proxies;
    // The most an in-memory body may hold, in whole MiB (tests use less).
    std::size_t maxBodyBytes = kDefaultMaxBodyBytes;

    // Direct connections plus the registry's proxy settings, read now.
    static SessionConfiguration makeDefault();
    bool operator==(const SessionConfiguration&) const = default;
};

struct HttpBody {
    std::string bytes;
    HttpResponse response;
};

class HubSession {
public:
    explicit HubSession(SessionConfiguration configuration);

    const SessionConfiguration& configuration() const { return configuration_; }

    // Receives the whole body into memory. The request's timeout caps the
    // whole transfer; a body that adds less than the default stall window's
    // bytes in one window ends in DownloadError::stalled (which retries take
    // again). Throws TransportError (including a "cancelled" one when the
    // stop token fires during the transfer), CancellationError when it fired
    // before, DownloadError::downloadFailed for a body above the configuration's
    // maxBodyBytes, or DownloadError::invalidResponse when no status line came back.
    HttpBody data(const HttpRequest& request, std::stop_token stop = {}) const;

private:
    SessionConfiguration configuration_;
};

}  // namespace ombrisonic
