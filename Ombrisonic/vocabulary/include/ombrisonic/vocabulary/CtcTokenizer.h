/*
 * Holds one BPE tokenizer by value and turns text into token ids, with or without a leading word
 * boundary. The load functions read the tokenizer from a model folder, while the explicit
 * constructor takes one that is already built. Loading failures travel as CtcTokenizerError, whose
 * code tells the kinds apart without parsing the message.
 */
#pragma once
// The CTC keyword model's tokenizer: one BPE tokenizer and the encodings the
// biasing code needs. Immutable after loading.

#include "ombrisonic/vocabulary/BpeTokenizer.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {

class CtcTokenizerError : public std::runtime_error {
public:
    enum class Code { tokenizerNotFound, missingFile, initializationFailed, applicationSupportNotFound };
    static CtcTokenizerError tokenizerNotFound(const std::filesystem::path& folder) {
        return {Code::tokenizerNotFound, "tokenizer.json not found at " + folder.string()};
    }
    static CtcTokenizerError missingFile(const std::string& name, const std::filesystem::path& folder) {
        return {Code::missingFile, "Missing required file '" + name + "' in " + folder.string()};
    }
    static CtcTokenizerError initializationFailed(const std::exception& underlying) {
        // Keeps just the text of the underlying error; the exception object is not stored, so a
        // catcher can no longer see its type.
        return {Code::initializationFailed, std::string("Failed to initialize HuggingFace tokenizer: ") + underlying.what()};
    }
    static CtcTokenizerError applicationSupportNotFound() {
        return {Code::applicationSupportNotFound, "Application Support directory not found"};
    }
    Code code() const noexcept { return code_; }

private:
    // Private, so a new error comes from one of the factories above, which pair a code with its
    // message. Their braced returns compile because this constructor is not explicit.
    CtcTokenizerError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Code code_;
};

class CtcTokenizer {
public:
    explicit CtcTokenizer(BpeTokenizer tokenizer) : bpeTokenizer_(std::move(tokenizer)) {}

    // From defaultModelDirectory().
    static CtcTokenizer load();
    // Throws tokenizerNotFound, or initializationFailed wrapping the reader's error.
    static CtcTokenizer load(const std::filesystem::path& folder);
    // <application support>/Ombrisonic/Models/parakeet-ctc-110m-coreml.
    static std::filesystem::path defaultModelDirectory();

    std::vector<std::int64_t> encode(const std::string& text) const;
    std::vector<std::int64_t> encodeWithoutBoundary(const std::string& text) const;
    // With boundary first; one list when both are equal.
    std::vector<std::vector<std::int64_t>> encodeVariants(const std::string& text) const;

    // Refers to the member, so it is valid only while this tokenizer lives.
    const BpeTokenizer& bpeTokenizer() const { return bpeTokenizer_; }

private:
    BpeTokenizer bpeTokenizer_;
};

}  // namespace ombrisonic
