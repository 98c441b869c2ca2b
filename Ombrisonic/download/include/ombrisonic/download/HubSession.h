#pragma once
// The hub client's HTTP session: a proxy configuration shared by the requests
// made through it. Safe for concurrent use; each request runs on the caller's
// thread and ends early when its stop token is triggered.

#include "ombrisonic/download/HttpMessage.h"
#include "ombrisonic/foundation/ModelRegistry.h"

#include <cstddef>
#include <cstdint>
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

// The first bytes of a 2xx body kept across attempts, so the next attempt asks
// only for the rest. Empty when nothing is held.
struct PartialBody {
    std::string bytes;
    std::optional<std::string> validator;  // strong ETag or Last-Modified of the body, for If-Range
    int64_t total = -1;                    // the whole body's length; -1 when unknown
};

class HubSession {
public:
    explicit HubSession(SessionConfiguration configuration);

    const SessionConfiguration& configuration() const { return configuration_; }

    // Receives the whole body into memory. The request's timeout caps the
    // whole transfer; a body that adds less than the default stall window's
    // bytes in one window (or less than was left of it), or no byte for
    // kBodyIdleSeconds, ends in DownloadError::stalled (which retries take
    // again). Throws TransportError (including a "cancelled" one when the
    // stop token fires during the transfer), CancellationError when it fired
    // before, DownloadError::downloadFailed for a body above the configuration's
    // maxBodyBytes, or DownloadError::invalidResponse when no status line came back.
    HttpBody data(const HttpRequest& request, std::stop_token stop = {}) const;

    // The same, continuing `held`: with bytes held it asks for the rest with
    // "Range" (and "If-Range" with the held validator), keeps a 206 whose
    // "Content-Range" starts at the held length and names the same total, and
    // starts again from byte 0 when the server sends the whole body (200).
    // A range answer that does not continue the held bytes drops them and
    // ends in DownloadError::invalidArtifact (which retries take again).
    // Whatever a 2xx body adds stays in `held` when the transfer fails, and
    // `held` is emptied once the body is complete. An error status's body is
    // returned as it is and leaves `held` alone.
    HttpBody data(const HttpRequest& request, PartialBody& held, std::stop_token stop = {}) const;

    // A body that adds no byte for this long after its head is stalled.
    static constexpr double kBodyIdleSeconds = 15;

private:
    SessionConfiguration configuration_;
};

}  // namespace ombrisonic
