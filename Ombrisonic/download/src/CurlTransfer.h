#pragma once
// One HTTP GET over libcurl, driven on the calling thread. Its source is the
// only place that includes the curl headers and opens libcurl, on first use.

#include "ombrisonic/download/HttpMessage.h"
#include "ombrisonic/download/HubSession.h"

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>

namespace ombrisonic::detail {

struct TransferCallbacks {
    // The final response head, once, before its first body byte (or at the end
    // when the body is empty). Returning false cancels the transfer.
    std::function<bool(const HttpResponse&)> onResponse;
    // Each body chunk; returning false aborts the transfer.
    std::function<bool(std::string_view chunk)> onData;
    // Called every few milliseconds while the transfer runs; false aborts it.
    std::function<bool()> onTick;
};

struct TransferResult {
    enum class Ending { completed, stopped, abortedByCallback, failed };
    Ending ending = Ending::completed;
    std::optional<HttpResponse> response;  // the final head, when one arrived
    std::exception_ptr error;              // a TransportError when ending is failed
};

// Throws CancellationError when the stop token fired before the request left,
// TransportError(unknown) when libcurl cannot be loaded.
// An exception thrown by a callback ends the transfer; it is rethrown here
// once curl has let go of the handle.
TransferResult performTransfer(const SessionConfiguration& configuration, const HttpRequest& request,
                               const TransferCallbacks& callbacks, std::stop_token stop);

// Throws TransportError (cancelled) for a stopped or aborted transfer and
// rethrows the transport failure; returns for a completed one.
void throwUnlessCompleted(const TransferResult& result);

}  // namespace ombrisonic::detail

namespace ombrisonic::detail {

struct UrlOrigin {
    std::string scheme;  // lower case
    std::string host;    // lower case
    long port = 0;       // the scheme's default when not written
    bool operator==(const UrlOrigin&) const = default;
};

// Scheme, host and port of an absolute URL; nothing when it does not parse.
std::optional<UrlOrigin> urlOrigin(const std::string& url);

// The path part of an absolute URL ("/" when empty); nothing when it does not parse.
std::optional<std::string> urlPath(const std::string& url);

}  // namespace ombrisonic::detail
