/*
 * Builds the exception that keeps a code and the bare detail beside its prefixed what() text.
 */
#include "ombrisonic/foundation/AudioSourceError.h"

#include <utility>

namespace ombrisonic {

// The base is initialised before the members, so the message copies detail before it is moved
// away.
AudioSourceError::AudioSourceError(Code code, std::string detail)
    : std::runtime_error("Processing failed: " + detail), code_(code), detail_(std::move(detail)) {}

AudioSourceError AudioSourceError::processingFailed(std::string detail) {
    return AudioSourceError(Code::processingFailed, std::move(detail));
}

}  // namespace ombrisonic
