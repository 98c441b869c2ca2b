/*
 * Turns a stream error code into the exception's message text, while the code itself is kept for
 * callers that branch on it.
 */
#include "ombrisonic/asr/streaming/SlidingWindowTokenStreamError.h"

namespace ombrisonic {

namespace {

const char* tokenStreamErrorName(SlidingWindowTokenStreamError::Code code) {
    switch (code) {
        case SlidingWindowTokenStreamError::Code::multipleSubscribers: return "multipleSubscribers";
        case SlidingWindowTokenStreamError::Code::unavailableJob: return "unavailableJob";
        case SlidingWindowTokenStreamError::Code::invalidNativeUpdate: return "invalidNativeUpdate";
        case SlidingWindowTokenStreamError::Code::invalidLineage: return "invalidLineage";
    }
    // Reached only by a value outside the listed enumerators, as each case returns.
    return "unknown";
}

}  // namespace

SlidingWindowTokenStreamError::SlidingWindowTokenStreamError(Code code)
    : std::runtime_error(tokenStreamErrorName(code)), code_(code) {}

}  // namespace ombrisonic
