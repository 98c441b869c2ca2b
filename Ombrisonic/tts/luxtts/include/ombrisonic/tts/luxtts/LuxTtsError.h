#pragma once
// The one error of the LuxTTS engine. what() is the fixed description.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ombrisonic {

class LuxTtsError : public std::runtime_error {
public:
    enum class Code {
        downloadFailed,
        modelFileNotFound,
        corruptedModel,
        tokenizerFailed,
        invalidPromptAudio,
        inputTooLong,
        degenerateDuration,
        inferenceFailed,
        notInitialized
    };

    static LuxTtsError downloadFailed(const std::string& message);
    static LuxTtsError modelFileNotFound(const std::string& path);
    static LuxTtsError corruptedModel(const std::string& name, const std::string& underlying);
    static LuxTtsError tokenizerFailed(const std::string& message);
    static LuxTtsError invalidPromptAudio(const std::string& message);
    static LuxTtsError inputTooLong(const std::string& message);
    static LuxTtsError degenerateDuration(std::int64_t featuresLength, std::int64_t tokensCount);
    static LuxTtsError inferenceFailed(const std::string& stage, const std::string& underlying);
    static LuxTtsError notInitialized();

    Code code() const noexcept { return code_; }
    // The message, path, model name or stage the case carries (empty for the counted cases).
    const std::string& payload() const noexcept { return payload_; }
    // The underlying error text of corruptedModel and inferenceFailed.
    const std::string& underlying() const noexcept { return underlying_; }
    std::int64_t featuresLength() const noexcept { return featuresLength_; }
    std::int64_t tokensCount() const noexcept { return tokensCount_; }
    std::string errorDescription() const { return what(); }

private:
    LuxTtsError(Code code, std::string payload, std::string underlying, const std::string& description);

    Code code_;
    std::string payload_;
    std::string underlying_;
    std::int64_t featuresLength_ = 0;
    std::int64_t tokensCount_ = 0;
};

}  // namespace ombrisonic
