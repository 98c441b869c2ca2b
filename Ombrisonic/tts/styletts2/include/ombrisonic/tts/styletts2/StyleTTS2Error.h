#pragma once
// The StyleTTS2 engine's error. what() is the case's fixed English message
// with its payload, built when thrown.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ombrisonic {

class StyleTTS2Error : public std::runtime_error {
public:
    enum class Case {
        modelFileNotFound,
        corruptedModel,
        downloadFailed,
        unsupportedReferenceAudio,
        textTooLong,
        noBucketAvailable,
        phonemizationFailed,
        inferenceFailed,
        invalidTensorShape,
        notInitialized,
    };

    static StyleTTS2Error modelFileNotFound(const std::string& name);
    static StyleTTS2Error corruptedModel(const std::string& name, const std::string& underlying);
    static StyleTTS2Error downloadFailed(const std::string& detail);
    static StyleTTS2Error unsupportedReferenceAudio(const std::string& detail);
    static StyleTTS2Error textTooLong(std::int64_t tokenCount, std::int64_t maxLength);
    static StyleTTS2Error noBucketAvailable(std::int64_t tokenCount);
    static StyleTTS2Error phonemizationFailed(const std::string& detail);
    static StyleTTS2Error inferenceFailed(const std::string& stage, const std::string& underlying);
    static StyleTTS2Error invalidTensorShape(const std::string& stage, const std::string& expected,
                                             const std::string& got);
    static StyleTTS2Error notInitialized();

    Case errorCase() const noexcept { return case_; }
    // The token count of textTooLong and noBucketAvailable, else 0.
    std::int64_t tokenCount() const noexcept { return tokenCount_; }
    // The stage of inferenceFailed and invalidTensorShape, else empty.
    const std::string& stage() const noexcept { return stage_; }

private:
    StyleTTS2Error(Case errorCase, const std::string& message, std::int64_t tokenCount = 0, std::string stage = {});

    Case case_;
    std::int64_t tokenCount_;
    std::string stage_;
};

}  // namespace ombrisonic
