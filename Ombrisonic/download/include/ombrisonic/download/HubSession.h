#pragma once
// The hub client's HTTP session: a proxy configuration shared by the requests
// made through it. Safe for concurrent use; each request runs on the caller's
// thread and ends early when its stop token is triggered.

#include "ombrisonic/download/HttpMessage.h"
#include "ombrisonic/foundation/ModelRegistry.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace ombrisonic {

struct SessionConfiguration {
    // Proxies per URL scheme; none means a direct connection.
    std::optional<ModelRegistry::ProxyConfiguration> proxies;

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

    // Receives the whole body into memory. Throws TransportError (including
    // a "cancelled" one when the stop token fires during the transfer),
    // CancellationError when it fired before, or DownloadError::invalidResponse
    // when no status line came back.
    HttpBody data(const HttpRequest& request, std::stop_token stop = {}) const;

private:
    SessionConfiguration configuration_;
};

}  // namespace ombrisonic
