#pragma once
// Character-level BERT tokens for the g2pW model: "[CLS]", one token per
// non-blank character, "[SEP]", "[PAD]" filler to a fixed length, and where
// each character's token sits. Vocabulary from "vocab.txt" (id = line number).
// Immutable value; any thread.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace ombrisonic {

class MandarinBertTokenizer {
public:
    using Vocab = std::unordered_map<std::string, std::int32_t>;

    // The sequence length used when the model states none.
    static constexpr std::int64_t defaultMaxLength = 512;

    class LoadError : public std::runtime_error {
    public:
        enum class Case { missingSpecialToken, emptyVocab };
        static LoadError missingSpecialToken(const std::string& token);
        static LoadError emptyVocab(const std::filesystem::path& url);
        Case errorCase() const noexcept { return case_; }
        std::string errorDescription() const { return what(); }

    private:
        LoadError(Case errorCase, const std::string& message) : std::runtime_error(message), case_(errorCase) {}
        Case case_;
    };

    struct Encoded {
        std::vector<std::int32_t> inputIds;
        std::vector<std::int32_t> attentionMask;
        std::vector<std::int32_t> tokenTypeIds;
        // Per input character reached: the index of its token (blanks: the next token's index).
        std::vector<std::int64_t> tokenPositionForChar;
        bool operator==(const Encoded&) const = default;
    };

    // Resolves "[CLS]", "[SEP]", "[PAD]", "[UNK]"; throws LoadError for the first missing.
    explicit MandarinBertTokenizer(Vocab vocab);
    // Read errors (std::filesystem::filesystem_error) pass through unchanged.
    static MandarinBertTokenizer load(const std::filesystem::path& vocabURL);

    // maxLength below 2 throws std::invalid_argument; characters past maxLength - 2 tokens are dropped.
    Encoded encode(const std::vector<std::string>& chars, std::int64_t maxLength) const;

    const Vocab& vocab() const { return vocab_; }
    std::int32_t clsId() const { return clsId_; }
    std::int32_t sepId() const { return sepId_; }
    std::int32_t padId() const { return padId_; }
    std::int32_t unkId() const { return unkId_; }

private:
    // Keys composed (NFC).
    Vocab vocab_;
    std::int32_t clsId_ = 0;
    std::int32_t sepId_ = 0;
    std::int32_t padId_ = 0;
    std::int32_t unkId_ = 0;
};

}  // namespace ombrisonic
