/*
 * Carries the engine's failures as one exception type that callers can branch on without parsing
 * text. A static factory builds the message and passes it with its case, and a subject where there
 * is one, to the private constructor. Handlers then read errorCase() and subject(), or just what()
 * when they catch a standard exception.
 */
#pragma once
// The Supertonic-3 engine's error. what() is the case's fixed English message
// with its payload.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {

class Supertonic3Error : public std::runtime_error {
public:
    // Each case has a factory of the same name. Since the constructor is private, a new case needs
    // its own factory before other code can throw it.
    enum class Case {
        modelFileNotFound,
        corruptedModel,
        downloadFailed,
        unsupportedLanguage,
        voiceStyleLoadFailed,
        voiceStyleShapeMismatch,
        unicodeIndexerLoadFailed,
        configLoadFailed,
        textTooLong,
        inferenceFailed,
        invalidTensorShape,
        notInitialized,
        emptyText,
    };

    static Supertonic3Error modelFileNotFound(const std::string& name);
    static Supertonic3Error corruptedModel(const std::string& name, const std::string& underlying);
    static Supertonic3Error downloadFailed(const std::string& text);
    static Supertonic3Error unsupportedLanguage(const std::string& code);
    static Supertonic3Error voiceStyleLoadFailed(const std::string& path, const std::string& underlying);
    static Supertonic3Error voiceStyleShapeMismatch(const std::string& component, const std::vector<std::int64_t>& expected,
                                                    const std::vector<std::int64_t>& got);
    static Supertonic3Error unicodeIndexerLoadFailed(const std::string& text);
    static Supertonic3Error configLoadFailed(const std::string& text);
    // Both numbers can be read back only from the message; no accessor returns them.
    static Supertonic3Error textTooLong(std::int64_t charCount, std::int64_t maxLength);
    static Supertonic3Error inferenceFailed(const std::string& stage, const std::string& underlying);
    // Shapes come as text here, so a caller can write a symbolic dimension, which the integer
    // lists of voiceStyleShapeMismatch cannot hold.
    static Supertonic3Error invalidTensorShape(const std::string& stage, const std::string& expected,
                                               const std::string& got);
    static Supertonic3Error notInitialized();
    static Supertonic3Error emptyText();

    Case errorCase() const noexcept { return case_; }
    // The message (what()).
    std::string errorDescription() const { return what(); }
    // The stage of inferenceFailed and invalidTensorShape, the component of a
    // shape mismatch, the code of unsupportedLanguage; else empty.
    const std::string& subject() const noexcept { return subject_; }

private:
    // The default leaves the subject empty for factories that have none to give.
    Supertonic3Error(Case errorCase, const std::string& message, std::string subject = {})
        : std::runtime_error(message), case_(errorCase), subject_(std::move(subject)) {}

    Case case_;
    // subject() returns a reference to this string, so copy it if it must outlive the exception
    // object.
    std::string subject_;
};

// "[1, 50, 256]".
std::string supertonic3ListText(const std::vector<std::int64_t>& values);

}  // namespace ombrisonic
