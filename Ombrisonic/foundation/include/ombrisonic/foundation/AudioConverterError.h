#pragma once
// Why an AudioConverter operation failed. what() is the fixed description.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace ombrisonic {

class AudioConverterError : public std::runtime_error {
public:
    enum class Code {
        conversionFailed,
        sampleBufferCopyFailed,
        failedToCreateConverter,
        failedToCreateBuffer,
        sampleBufferFormatMissing,
        failedToCreateSourceFormat,
    };

    // "Audio conversion failed: " + the underlying description, or "Unknown error" when absent.
    static AudioConverterError conversionFailed(std::optional<std::string> underlying);
    // "Failed to copy samples from CMSampleBuffer (status: <status>)".
    static AudioConverterError sampleBufferCopyFailed(std::int32_t status);
    static AudioConverterError failedToCreateConverter();
    static AudioConverterError failedToCreateBuffer();
    static AudioConverterError sampleBufferFormatMissing();
    static AudioConverterError failedToCreateSourceFormat();

    Code code() const noexcept { return code_; }
    // The underlying description of conversionFailed, when there was one.
    const std::optional<std::string>& underlying() const noexcept { return underlying_; }
    // The status of sampleBufferCopyFailed.
    std::optional<std::int32_t> status() const noexcept { return status_; }

private:
    AudioConverterError(Code code, const std::string& description);

    Code code_;
    std::optional<std::string> underlying_;
    std::optional<std::int32_t> status_;
};

}  // namespace ombrisonic
