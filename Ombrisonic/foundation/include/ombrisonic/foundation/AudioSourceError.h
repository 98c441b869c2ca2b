#pragma once
// Why AudioSourceFactory could not make a sample source.

#include <stdexcept>
#include <string>

namespace ombrisonic {

class AudioSourceError : public std::runtime_error {
public:
    enum class Code { processingFailed };

    // what() is "Processing failed: " followed by the detail.
    static AudioSourceError processingFailed(std::string detail);

    Code code() const noexcept { return code_; }
    const std::string& detail() const noexcept { return detail_; }

private:
    AudioSourceError(Code code, std::string detail);

    Code code_;
    std::string detail_;
};

}  // namespace ombrisonic
