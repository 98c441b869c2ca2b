#pragma once
// Errors of the synthesis engines and their front end. what() is the fixed description.

#include <stdexcept>
#include <string>

namespace ombrisonic {

class TTSError : public std::runtime_error {
public:
    enum class Code { downloadFailed, corruptedModel, modelNotFound, processingFailed };

    // "Download failed: " + message.
    static TTSError downloadFailed(const std::string& message);
    // "Model " + name + " is corrupted".
    static TTSError corruptedModel(const std::string& modelName);
    // "Model " + name + " not found".
    static TTSError modelNotFound(const std::string& modelName);
    // "Processing failed: " + message.
    static TTSError processingFailed(const std::string& message);

    Code code() const noexcept { return code_; }
    // The message or model name the case carries.
    const std::string& payload() const noexcept { return payload_; }
    std::string errorDescription() const { return what(); }

private:
    TTSError(Code code, std::string payload, const std::string& description);

    Code code_;
    std::string payload_;
};

}  // namespace ombrisonic
