#pragma once
// The two tests behind every retry and cache-keeping decision of the layer.
// Pure functions, safe from any thread.

#include <exception>

namespace ombrisonic {

// Worth another attempt: the listed transport failures, rate limits, stalls,
// invalid artifacts and HTTP 5xx download failures. A RetryAfterHint itself is not.
bool isTransientNetworkError(const std::exception_ptr& error);

// A cancellation by the caller: CancellationError, or a cancelled transport,
// found at any depth of a std::nested_exception chain.
bool isCancellationError(const std::exception_ptr& error);

// A missing file: ENOENT or a "no such file" model error, at any nesting depth.
bool isFileNotFoundError(const std::exception_ptr& error);

}  // namespace ombrisonic
