#pragma once
// Stateless helpers shared by every request of the hub client, and one attempt
// of an in-memory fetch. Safe from any thread.

#include "ombrisonic/download/HttpMessage.h"
#include "ombrisonic/download/HubSession.h"

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace ombrisonic {

// The first of HF_TOKEN, HUGGING_FACE_HUB_TOKEN, HUGGINGFACEHUB_API_TOKEN that
// is set (an empty value counts), read afresh on each call.
std::optional<std::string> hubAccessToken();

namespace ModelHub {

// The process-wide session, made on first use with the registry's proxies of
// that moment; never replaced.
const HubSession& session();

// A GET of `url` with the timeout and, when a token is set and `url` has the
// registry's own scheme, host and port, "Authorization: Bearer <token>".
// The token never goes to any other origin.
HttpRequest authorisedRequest(const std::string& url, double timeoutSeconds);

}  // namespace ModelHub

namespace DownloadUtils {

// Seconds from "Retry-After": a number (negative or NaN gives 0) or an HTTP
// date (seconds from now, 0 when past); nothing when absent or unreadable.
std::optional<double> retryAfterSeconds(const HttpResponse& response);

// The absolute URL of the "Link" entry whose rel list holds "next".
std::optional<std::string> nextPageURL(const HttpResponse& response);

// The first 512 bytes, trimmed and lower-cased, begin with "<!doctype html",
// "<html" or "<?xml".
bool looksLikeHTML(std::string_view bytes);

// Throws DownloadError::htmlErrorResponse when a JSON body is an HTML or XML page.
void ensureNotHTML(std::string_view bytes, const std::string& path);

// The rate-limit error for a 429 or 503 answer, wrapped in a RetryAfterHint
// when the answer names a usable Retry-After. `verbAndSubject` is e.g.
// "downloading a/b.bin".
std::exception_ptr rateLimitError(const HttpResponse& response, const std::string& verbAndSubject);

// One attempt of fetching a small file into memory. Throws
// DownloadError (networkDisabled, invalidResponse, rateLimited,
// downloadFailed, invalidArtifact), RetryPolicy::RetryAfterHint or the
// transport's error.
std::string fetchFileAttempt(const std::string& description, const HubSession& session,
                             const HttpRequest& request, std::stop_token stop = {});
// The same, continuing the bytes an earlier attempt left in `held`
// (HubSession::data); on failure `held` keeps what this one added.
std::string fetchFileAttempt(const std::string& description, const HubSession& session,
                             const HttpRequest& request, PartialBody& held, std::stop_token stop = {});

// `path` percent-encoded for a URL path ("/" kept).
std::string percentEncodedPath(std::string_view path);

}  // namespace DownloadUtils

}  // namespace ombrisonic
