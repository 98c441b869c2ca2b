#pragma once
// Errors of speech recognition. what() is the fixed user-facing description.

#include <optional>
#include <stdexcept>
#include <string>

namespace ombrisonic {

class ASRError : public std::runtime_error {
public:
    enum class Code {
        processingFailed,
        unsupportedPlatform,
        streamingConversionFailed,
        fileAccessFailed,
        encoderInstantiationFailed,
        notInitialized,
        invalidAudioData,
        modelLoadFailed,
        modelCompilationFailed,
    };

    // "ASR processing failed: " + message.
    static ASRError processingFailed(const std::string& message);
    // The message itself.
    static ASRError unsupportedPlatform(const std::string& message);
    // "Streaming audio conversion failed: " + the underlying error's description.
    static ASRError streamingConversionFailed(const std::string& underlyingDescription);
    // "Failed to access audio file at <path>: <underlying description>".
    static ASRError fileAccessFailed(const std::string& path, const std::string& underlyingDescription);
    // "Encoder ANE program failed to instantiate: " + message.
    static ASRError encoderInstantiationFailed(const std::string& message);
    static ASRError notInitialized();
    static ASRError invalidAudioData();
    static ASRError modelLoadFailed();
    static ASRError modelCompilationFailed();

    Code code() const noexcept { return code_; }
    // The message or underlying description of the cases that carry one.
    const std::optional<std::string>& detail() const noexcept { return detail_; }
    // The file path of fileAccessFailed.
    const std::optional<std::string>& path() const noexcept { return path_; }

private:
    ASRError(Code code, const std::string& description, std::optional<std::string> detail = std::nullopt,
             std::optional<std::string> path = std::nullopt);

    Code code_;
    std::optional<std::string> detail_;
    std::optional<std::string> path_;
};

}  // namespace ombrisonic
