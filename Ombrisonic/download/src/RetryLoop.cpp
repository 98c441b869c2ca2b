/*
 * Runs an operation until it succeeds, fails for good or uses up its attempts. After a transient
 * network error it waits for the longer of an exponential backoff and the server's requested
 * delay, and a stop request ends that wait with a CancellationError.
 */
#include "ombrisonic/download/RetryLoop.h"

#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/ErrorClassification.h"
#include "platform/concurrency/CancellationError.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>

namespace ombrisonic::DownloadUtils {

void withRetryLoop(const std::string& description, int maxAttempts, const AppLogger& logger, double baseDelay,
                   const std::function<void(int attempt)>& operation, std::stop_token stop) {
    if (maxAttempts < 1) throw std::invalid_argument("withRetry needs at least one attempt");
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr underlying;
        double serverWait = 0;
        try {
            operation(attempt);
            return;
        } catch (const RetryPolicy::RetryAfterHint& hint) {
            // The hint is just a wrapper: classification, log and rethrow use the error inside it.
            underlying = hint.underlying();
            serverWait = hint.retryAfter();
        } catch (...) {
            underlying = std::current_exception();
        }
        // The last error leaves unchanged, so callers see the real cause and not a retry error.
        if (attempt >= maxAttempts || !isTransientNetworkError(underlying)) std::rethrow_exception(underlying);

        // With a base of 1 s the third attempt backs off 4 s. A server wait of 10 s replaces that,
        // and one of 120 s is cut to 30 s. The cap does not apply to the backoff itself.
        const double backoff = baseDelay * std::pow(2.0, attempt - 1);
        const double server = std::min(30.0, serverWait);
        const double delay = backoff <= server ? server : backoff;
        // Most error texts end in a full stop already; the line adds its own.
        std::string reason = describeError(underlying);
        if (reason.ends_with('.') && !reason.ends_with("..")) reason.pop_back();
        logger.warning(fmt::format("Download attempt {} for {} failed: {}. Retrying in {:.1f}s{}.", attempt,
                                   description, reason, delay,
                                   server > backoff ? " (server Retry-After)" : ""));
        const auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(std::max(0.0, delay)));
        if (!sleeper()->sleepFor(wait, stop)) throw platform::CancellationError();
    }
}

}  // namespace ombrisonic::DownloadUtils
