#pragma once
// The retry loop with exponential back-off and the server's Retry-After wait,
// used by every file transfer and in-memory fetch of the hub client.

#include "ombrisonic/foundation/AppLogger.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace ombrisonic::DownloadUtils {

// Runs operation(attempt) for attempt = 1, 2, ... up to maxAttempts (>= 1,
// else std::invalid_argument). A transient failure, while attempts remain, is
// logged as a warning and followed by a wait of max(baseDelay * 2^(attempt-1),
// min(30, Retry-After)) on DownloadUtils::sleeper(). Throws the last error (a
// RetryAfterHint unwrapped), or platform::CancellationError when `stop` ends a wait.
void withRetryLoop(const std::string& description, int maxAttempts, const AppLogger& logger, double baseDelay,
                   const std::function<void(int attempt)>& operation, std::stop_token stop = {});

// The same loop around an operation that gives a value.
template <typename Operation>
auto withRetry(const std::string& description, int maxAttempts, const AppLogger& logger, double baseDelay,
               Operation&& operation, std::stop_token stop = {}) -> decltype(operation(1)) {
    std::optional<decltype(operation(1))> result;
    withRetryLoop(
        description, maxAttempts, logger, baseDelay, [&](int attempt) { result.emplace(operation(attempt)); },
        std::move(stop));
    return std::move(*result);
}

// The same loop with the base delay before the logger, as some callers name it.
template <typename Operation>
auto withRetries(const std::string& description, int maxAttempts, double baseDelay, const AppLogger& logger,
                 Operation&& operation, std::stop_token stop = {}) -> decltype(operation(1)) {
    return withRetry(description, maxAttempts, logger, baseDelay, std::forward<Operation>(operation), std::move(stop));
}

}  // namespace ombrisonic::DownloadUtils
