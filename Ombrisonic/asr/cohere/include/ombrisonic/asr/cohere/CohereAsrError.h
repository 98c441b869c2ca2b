/*
 * Gives the engine's failures one throwable type that handlers can also catch as
 * std::runtime_error. Throwing code goes through the static factories, one for each Code value,
 * because the constructor is private; handlers branch on code() instead of parsing text, and
 * errorDescription() returns a copy of what().
 */
#pragma once
// The one error type of the Cohere engine. what() is the fixed description.

#include <stdexcept>
#include <string>

namespace ombrisonic {

class CohereAsrError : public std::runtime_error {
public:
    enum class Code { modelNotFound, encodingFailed, decodingFailed, invalidInput, generationFailed };

    static CohereAsrError modelNotFound(const std::string& message);
    static CohereAsrError encodingFailed(const std::string& message);
    static CohereAsrError decodingFailed(const std::string& message);
    static CohereAsrError invalidInput(const std::string& message);
    static CohereAsrError generationFailed(const std::string& message);

    Code code() const noexcept { return code_; }
    const std::string& message() const noexcept { return message_; }
    std::string errorDescription() const { return what(); }

private:
    CohereAsrError(Code code, const std::string& prefix, std::string message);

    Code code_;
    std::string message_;
};

}  // namespace ombrisonic
