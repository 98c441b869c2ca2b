#pragma once
// The token vocabulary of the streaming transducer engines, read from a model
// folder's "vocab.json" (token id in decimal -> piece). Immutable after
// construction: share it freely and read it from any thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace ombrisonic {

class Tokenizer {
public:
    // Throws std::filesystem::filesystem_error when the file cannot be read,
    // nlohmann's parse error for text that is not JSON, and
    // ASRError(processingFailed) when the top level is not an object of strings.
    // Keys that are not decimal integers stay in vocab() only.
    explicit Tokenizer(const std::filesystem::path& vocabPath);

    // Pieces joined in order (unknown ids skipped), U+2581 turned into a blank,
    // blanks and tabs trimmed from both ends.
    std::string decode(std::span<const std::int64_t> ids) const;

    std::optional<std::string> piece(std::int64_t id) const;
    std::optional<std::string> rawToken(std::int64_t id) const { return piece(id); }

    const std::map<std::int64_t, std::string>& vocabulary() const { return idToToken_; }
    // The file's object exactly as read.
    const std::map<std::string, std::string>& vocab() const { return vocab_; }

private:
    std::map<std::string, std::string> vocab_;
    std::map<std::int64_t, std::string> idToToken_;
};

}  // namespace ombrisonic
