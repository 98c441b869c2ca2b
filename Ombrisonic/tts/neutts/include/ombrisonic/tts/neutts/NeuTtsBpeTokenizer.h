#pragma once
// Byte-level BPE from a "tokenizer.json": vocabulary, merges, added tokens and
// the pre-tokenizer's split pattern. Immutable after loading; usable from any
// thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace ombrisonic {

class NeuTtsBpeTokenizer {
public:
    class TokenizerError : public std::runtime_error {
    public:
        enum class Case { malformedTokenizerJson };
        static TokenizerError malformedTokenizerJson(const std::string& message);
        Case kind() const noexcept { return Case::malformedTokenizerJson; }
        const std::string& message() const noexcept { return message_; }

    private:
        explicit TokenizerError(std::string message);
        std::string message_;
    };

    // The pattern used when the file names none.
    static const char* const defaultSplitPattern;

    // Throws the file system's or parser's error, TokenizerError, or
    // std::runtime_error when the pattern does not compile.
    explicit NeuTtsBpeTokenizer(const std::filesystem::path& file);
    ~NeuTtsBpeTokenizer();
    NeuTtsBpeTokenizer(const NeuTtsBpeTokenizer&) = delete;
    NeuTtsBpeTokenizer& operator=(const NeuTtsBpeTokenizer&) = delete;

    // Ids of the text; throws TokenizerError only when the pattern hits its
    // time or stack limit.
    std::vector<std::int64_t> encode(std::string_view text) const;
    // Added tokens first, then the vocabulary.
    std::optional<std::int64_t> tokenId(std::string_view token) const;

    // The pre-tokenizer's pattern, when the root names one.
    static std::optional<std::string> splitPattern(const nlohmann::json& root);
    static std::optional<std::string> splitPatternOfEntry(const nlohmann::json& entry);

    const std::unordered_map<std::string, std::int64_t>& vocab() const noexcept { return vocab_; }
    const std::unordered_map<std::string, std::int64_t>& addedTokens() const noexcept { return addedTokens_; }
    const std::unordered_map<std::string, std::int64_t>& mergeRank() const noexcept { return mergeRank_; }
    const std::string& pattern() const noexcept { return pattern_; }

private:
    struct Regex;
    std::unordered_map<std::string, std::int64_t> vocab_;
    std::unordered_map<std::string, std::int64_t> addedTokens_;
    std::unordered_map<std::string, std::int64_t> mergeRank_;
    std::string pattern_;
    std::unique_ptr<Regex> splitRegex_;
    const std::array<std::string, 256>& byteChars_;
};

}  // namespace ombrisonic
