#pragma once
// The one error of both Chatterbox engines. what() is the fixed description.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ombrisonic {

class ChatterboxError : public std::runtime_error {
public:
    enum class Code {
        downloadFailed,
        modelNotFound,
        malformedAsset,
        unsupportedLanguage,
        textTooLong,
        generationTooLong,
        processingFailed
    };

    static ChatterboxError downloadFailed(const std::string& message);
    static ChatterboxError modelNotFound(const std::string& message);
    static ChatterboxError malformedAsset(const std::string& message);
    // frontendWord names the engine's text front end inside the description.
    static ChatterboxError unsupportedLanguage(const std::string& code, const std::string& frontendWord = "grapheme");
    static ChatterboxError textTooLong(std::int64_t tokens, std::int64_t max);
    static ChatterboxError generationTooLong(std::int64_t tokens, std::int64_t max);
    static ChatterboxError processingFailed(const std::string& message);

    Code code() const noexcept { return code_; }
    // The text or language code the case carries (empty for the counted cases).
    const std::string& payload() const noexcept { return payload_; }
    std::int64_t tokens() const noexcept { return tokens_; }
    std::int64_t max() const noexcept { return max_; }
    std::string errorDescription() const { return what(); }

private:
    ChatterboxError(Code code, std::string payload, std::int64_t tokens, std::int64_t max,
                    const std::string& description);

    Code code_;
    std::string payload_;
    std::int64_t tokens_ = 0;
    std::int64_t max_ = 0;
};

}  // namespace ombrisonic
