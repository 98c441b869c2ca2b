/*
 * Builds the exceptions of the download code and the text they carry. A DownloadError is put
 * together in steps: a factory picks the case, fills the fields which that case's text needs, and
 * calls finish(), which renders errorDescription() into message_. The fields must therefore be set
 * before finish() runs, or the stored text would lack them. describeError turns a captured
 * exception back into text, and is how a cause's message ends up inside the message of the error
 * that wraps it.
 */
#include "ombrisonic/download/DownloadError.h"

#include <cmath>
#include <limits>

namespace ombrisonic {

// An exception_ptr cannot be read directly, so the exception is rethrown and caught again to reach
// what(). A null pointer and a thrown object not derived from std::exception both give "unknown
// error".
std::string describeError(const std::exception_ptr& error) {
    if (!error) return "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// The base class is initialised first, so the message reads domain before domain_ moves it away.
// Domain "HTTP" with code 500 ends in "(HTTP error 500.)".
DomainError::DomainError(std::string domain, int64_t code)
    : std::runtime_error("The operation couldn't be completed. (" + domain + " error " +
                         std::to_string(code) + ".)"),
      domain_(std::move(domain)),
      code_(code) {}

TransportError::TransportError(Code code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

namespace {

// The cast truncates toward zero, so 45.7 gives "45" and 0.9 gives "0". The upper bound is strict
// because INT64_MAX rounds up to 2^63 as a double, a value the cast could not represent.
std::string wholeSeconds(double window) {
    // Whole seconds with the fraction dropped; other values as written.
    if (std::isfinite(window) && window > static_cast<double>(std::numeric_limits<int64_t>::min()) &&
        window < static_cast<double>(std::numeric_limits<int64_t>::max())) {
        return std::to_string(static_cast<int64_t>(window));
    }
    return std::isnan(window) ? "nan" : (window > 0 ? "inf" : "-inf");
}

// The separator goes before each item but the first, so "a" and "b" with ", " give "a, b", and an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += separator;
        out += items[i];
    }
    return out;
}

}  // namespace

// Returns a reference to the object it was called on, not a new one. The factories return by
// value, so the result is moved out before their local e is destroyed.
DownloadError&& DownloadError::finish() && {
    message_ = errorDescription();
    return std::move(*this);
}

DownloadError DownloadError::rateLimited(int statusCode, std::string message) {
    DownloadError e(Case::rateLimited);
    e.statusCode_ = statusCode;
    e.detail_ = std::move(message);
    return std::move(e).finish();
}

// The cause is kept as well as rendered, because isTransientNetworkError later looks at its type
// and code. A null cause is accepted and reads as "unknown error".
DownloadError DownloadError::downloadFailed(std::string path, std::exception_ptr underlying) {
    DownloadError e(Case::downloadFailed);
    e.subject_ = std::move(path);
    e.underlying_ = std::move(underlying);
    return std::move(e).finish();
}

DownloadError DownloadError::modelNotFound(std::string path) {
    DownloadError e(Case::modelNotFound);
    e.subject_ = std::move(path);
    return std::move(e).finish();
}

DownloadError DownloadError::htmlErrorResponse(std::string path, std::string snippet) {
    DownloadError e(Case::htmlErrorResponse);
    e.subject_ = std::move(path);
    e.detail_ = std::move(snippet);
    return std::move(e).finish();
}

DownloadError DownloadError::invalidArtifact(std::string path, std::string reason) {
    DownloadError e(Case::invalidArtifact);
    e.subject_ = std::move(path);
    e.detail_ = std::move(reason);
    return std::move(e).finish();
}

DownloadError DownloadError::stalled(std::string path, double windowSeconds) {
    DownloadError e(Case::stalled);
    e.subject_ = std::move(path);
    e.window_ = windowSeconds;
    return std::move(e).finish();
}

DownloadError DownloadError::networkDisabled(std::string operation) {
    DownloadError e(Case::networkDisabled);
    e.subject_ = std::move(operation);
    return std::move(e).finish();
}

DownloadError DownloadError::modelMissing(std::string repo, std::vector<std::string> missing) {
    DownloadError e(Case::modelMissing);
    e.subject_ = std::move(repo);
    e.missing_ = std::move(missing);
    return std::move(e).finish();
}

DownloadError DownloadError::invalidResponse() { return DownloadError(Case::invalidResponse).finish(); }

// Reads only the fields that the factory for kind_ has filled. The switch has no default, which
// lets compilers warn when a new case is left out; the empty string after it is for a value
// outside the enumeration.
std::string DownloadError::errorDescription() const {
    switch (kind_) {
        case Case::rateLimited:
            return "Hugging Face rate limit encountered: " + detail_;
        case Case::downloadFailed:
            return "Failed to download " + subject_ + ": " + describeError(underlying_);
        case Case::modelNotFound:
            return "Model file not found: " + subject_;
        case Case::htmlErrorResponse:
            return "HuggingFace returned HTML instead of JSON for " + subject_ +
                   " (rate limit or server issue): " + detail_;
        case Case::invalidArtifact:
            return "Downloaded artifact for " + subject_ + " is invalid (" + detail_ +
                   "); refusing to cache it.";
        case Case::stalled:
            return "Download of " + subject_ + " stalled (no meaningful progress for " +
                   wholeSeconds(window_) + "s); cancelled for retry.";
        case Case::networkDisabled:
            return "Ombrisonic offline mode: " + subject_ + " blocked";
        case Case::modelMissing:
            return "Ombrisonic offline mode: required models missing for " + subject_ + ": " +
                   joined(missing_, ", ");
        case Case::invalidResponse:
            return "Received an invalid response from Hugging Face.";
    }
    return {};
}

namespace RetryPolicy {

// The comparison is false for NaN too, so negative, zero and NaN delays all become 0. The message
// is taken from the member because the parameter has been moved from by then, which needs
// underlying_ to be declared before message_ in the class.
RetryAfterHint::RetryAfterHint(std::exception_ptr underlying, double retryAfterSeconds)
    : underlying_(std::move(underlying)),
      retryAfter_(retryAfterSeconds > 0 ? retryAfterSeconds : 0),
      message_(describeError(underlying_)) {}

}  // namespace RetryPolicy

}  // namespace ombrisonic
