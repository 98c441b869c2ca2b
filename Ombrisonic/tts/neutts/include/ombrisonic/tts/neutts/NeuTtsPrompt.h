#pragma once
// Speaker samples and the prompt: transcript and text, then the sample's codes
// as speech tokens; and generated ids back to codec codes. Pure functions.

#include "ombrisonic/tts/neutts/NeuTtsBpeTokenizer.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::NeuTtsPrompt {

struct SpeakerReference {
    std::vector<std::int64_t> codes;  // each in 0..65535
    std::string text;

    // Throws the file system's or parser's error, or SampleError.
    static SpeakerReference read(const std::filesystem::path& file);
    // {"codes": [...], "text": "..."}.
    std::string json() const;
};

// A sample file that parses but is not a valid sample; names the file.
class SampleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PromptError : public std::runtime_error {
public:
    enum class Case { unknownSpeaker, unknownEmotion, missingSpecialToken, promptTooLong };
    static PromptError unknownSpeaker(const std::string& name);
    static PromptError unknownEmotion(const std::string& name);
    static PromptError missingSpecialToken(const std::string& token);
    static PromptError promptTooLong(std::int64_t count, std::int64_t limit);
    Case kind() const noexcept { return kind_; }

private:
    PromptError(Case kind, const std::string& description);
    Case kind_;
};

// Curly quotes folded to straight ones, then NFKC.
std::string normalize(std::string_view text);
bool isSpeaker(std::string_view name);
bool isEmotion(std::string_view name);

std::int64_t requireTokenId(std::string_view token, const NeuTtsBpeTokenizer& tokenizer);
// At most 768 ids; every id fits int32.
std::vector<std::int64_t> build(const NeuTtsBpeTokenizer& tokenizer, std::string_view text,
                                std::span<const std::int64_t> codes, std::string_view transcript,
                                std::string_view emotion);
std::vector<std::int64_t> extractCodes(const NeuTtsBpeTokenizer& tokenizer, std::span<const std::int64_t> generated);

}  // namespace ombrisonic::NeuTtsPrompt
