#pragma once
// Why an AudioStream could not be created.

#include <stdexcept>

namespace ombrisonic {

class AudioStreamError : public std::runtime_error {
public:
    enum class Code { bufferTooSmall, invalidChunkSkip, invalidChunkDuration };

    // what() is the case name: the cases carry no text of their own.
    explicit AudioStreamError(Code code);

    Code code() const noexcept { return code_; }

private:
    Code code_;
};

}  // namespace ombrisonic
